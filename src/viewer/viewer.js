// Viewer of a saved thread: reference pop-ups, back-reference counts, ID tally and
// colours, and hiding posts ("あぼ～ん") on request or by the rules in the form abn_.
// Written for old browsers as well as new ones: var, no closures over loops, ES3 only.
// A call's "mother" is "<b" from the page body and "<t" from inside a tip.

// Field selectors of res_info and set_res.
var NAME = 1;
var MAIL = 2;
var DATE = 3;
var ID = 4;
var BODY = 5;
var GRES = 6;
var NOMBER = 7;
var IDCOLOR = 8;

var TipNo = 0;
var Max_Res = 0;
var ID_Count = 0;
var Anchor = new Array(1000);
var IdName = new Array(1000);
var IdCode = new Array(1000);
var abnmsg = 0;
var BMode = "";
var MouseX = 0;
var MouseY = 0;
var IDMode = 0;

function start() {
	var i, n, k, p, q, t, s, e, m;
	var an = navigator.appName;

	BMode = "";
	if (an.indexOf("Internet Explorer") >= 0) {
		BMode = (navigator.userAgent.indexOf("MSIE 8.0") >= 0) ? "IE8" : "IE";
	}
	if (an.indexOf("Opera") >= 0) BMode = "Opera";
	if (an.indexOf("Netscape") >= 0) BMode = "NN";
	if (BMode == "") {
		alert("ブラウザが特定できません。\nInternet Explorerと仮定します。");
		BMode = "IE";
	}

	// The post anchors carry the name "#rN" while the reference links point at "#rN", which a
	// browser looks up as the name "rN": give each anchor that name so a click reaches the post.
	// The renames go through a copy of the list: each one changes the live collection, and the
	// next step along it would look through the whole page again.
	var anchors = document.anchors, named = [];
	for (i = 0; i < anchors.length; i++) named[i] = anchors[i];
	for (i = 0; i < named.length; i++) {
		if (named[i].name.charAt(0) == "#") named[i].name = named[i].name.substring(1);
	}

	Max_Res = parseInt(document.forms["maxres_"].elements["maxres"].value, 10);
	if (isNaN(Max_Res)) Max_Res = 0;
	TipNo = 0;
	IDMode = parseInt(document.getElementById("beid").value, 10);
	if (isNaN(IDMode)) IDMode = 0;

	// The user's stored rules: names abn1-5, IDs abn10-14, body words abn20-24.
	var rule = new Array(15);
	var form = document.forms["abn_"];
	for (i = 0; i < 15; i++) {
		var field = form ? form.elements["abn" + (i < 5 ? i + 1 : (i < 10 ? i + 5 : i + 10))] : null;
		rule[i] = (field && field.value) ? field.value : "";
	}
	for (i = 0; i < 5; i++) {
		if (rule[i] == "") continue;
		for (n = 1; n <= Max_Res; n++) if (res_info(n, NAME) == rule[i]) go_abn(n);
	}
	if (IDMode == 1) {
		for (i = 5; i < 10; i++) {
			if (rule[i] == "") continue;
			for (n = 1; n <= Max_Res; n++) if (res_info(n, ID) == rule[i]) go_abn(n);
		}
	}
	for (i = 10; i < 15; i++) {
		if (rule[i] == "") continue;
		for (n = 1; n <= Max_Res; n++) if (res_info(n, BODY).indexOf(rule[i]) >= 0) go_abn(n);
	}

	for (i = 0; i <= 1000; i++) {
		Anchor[i] = "";
		IdName[i] = "";
		IdCode[i] = "";
	}

	// Back-references: who anchors whom, one code of 4 digits per anchoring post. The posts are
	// read in order, so a post that anchors a target twice finds its own code last in the list.
	function add_ref(target, code) {
		var list = Anchor[target - 1];
		if (list.length >= 4 && list.substring(list.length - 4) == code) return;
		Anchor[target - 1] = list + code;
	}
	function whole(text) {
		return /^[0-9]+$/.test(text) ? parseInt(text, 10) : -1;
	}
	for (n = 1; n <= Max_Res; n++) {
		var html = res_info(n, BODY);
		// Current browsers, like Opera, give back the "<" of an attribute as "&lt;".
		var marker = (BMode == "Opera" || html.indexOf("s_res('&lt;b','") >= 0) ? "s_res('&lt;b','" : "s_res('<b','";
		var code = String(10000 + n).substring(1);
		p = 0;
		while ((p = html.indexOf(marker, p)) >= 0) {
			p += marker.length;
			q = html.indexOf("'", p);
			if (q < 0) break;
			t = html.substring(p, q);
			m = t.indexOf("-");
			if (m < 0) {
				t = whole(t);
				if (t >= 1 && t <= 1001) add_ref(t, code);
			} else {
				s = whole(t.substring(0, m));
				e = whole(t.substring(m + 1));
				if (s >= 0 && e >= 0) {
					// Back-references are kept for posts 1 to 1001 only.
					if (e > Max_Res) e = Max_Res;
					if (e > 1001) e = 1001;
					if (s < 1) s = 1;
					for (k = s; k <= e; k++) add_ref(k, code);
				}
				p++;
			}
		}
	}

	for (n = 1; n <= Max_Res; n++) {
		k = res_info(n, GRES).length / 4;
		set_res(n, NOMBER, k == 0 ? "#0000ff" : (k <= 3 ? "#660066" : "#ff0000"));
	}

	// ID tally: posts of one ID in order of appearance; hidden posts and posts without
	// an ID have no ID text and are left out. The slot of each ID is looked up by name ("#"
	// before it, so no ID can meet a property every object has).
	if (IDMode == 1) {
		var slot = {};
		ID_Count = 0;
		for (n = 1; n <= Max_Res; n++) {
			t = res_info(n, ID);
			if (t == "") continue;
			i = slot["#" + t];
			if (i === undefined) {
				if (ID_Count >= 1000) continue;
				i = ID_Count;
				slot["#" + t] = i;
				IdName[i] = t;
				ID_Count++;
			}
			IdCode[i] += String(10000 + n).substring(1);
		}
		for (i = 0; i < ID_Count; i++) {
			k = IdCode[i].length / 4;
			t = (k == 1) ? "#000000" : (k <= 5 ? "#0000ff" : "#ff0000");
			for (p = 0; p < IdCode[i].length; p += 4) set_res(parseInt(IdCode[i].substring(p, p + 4), 10), IDCOLOR, t);
		}
	}

	// Browsers of the Netscape line do not pass the body's mouse-move to the script.
	if (BMode == "NN") window.onmousemove = m_move;
}

function m_move(e) {
	var sx = 0, sy = 0;
	// The body's handler passes no event; browsers that have one keep it in window.event.
	if (!e) e = window.event;
	if (!e) return;
	if (BMode == "Opera") {
		sx = document.body.scrollLeft;
		sy = document.body.scrollTop;
	} else if (BMode == "IE") {
		sx = document.documentElement.scrollLeft;
		sy = document.documentElement.scrollTop;
	}
	if (sx == undefined) sx = 0;
	if (sy == undefined) sy = 0;
	if (BMode == "NN") {
		MouseX = e.pageX + sx;
		MouseY = e.pageY + sy;
	} else {
		MouseX = e.x + sx;
		MouseY = e.y + sy;
	}
	// The deepest level is 20; a further tip replaces the 20th.
	if (TipNo == 20) TipNo = 19;
}

function s_res(mother, res) {
	var tag = "", n, s, e, m;
	if (mother == "&lt;b") mother = "<b";
	TipNo++;
	res = String(res);
	m = res.indexOf("-");
	if (m < 0) {
		n = parseInt(res, 10);
		if (n > Max_Res) tag = "<div><b>&gt;&gt;" + res + "</b>は未来安価：参照できません</div>";
		else tag = create_tag(n);
	} else {
		s = parseInt(res.substring(0, m), 10);
		e = parseInt(res.substring(m + 1), 10);
		for (n = s; n <= e; n++) {
			if (n > Max_Res) {
				tag += "<br><div><b>&gt;&gt;" + n + "-" + e + "</b>は、未来安価</div>";
				break;
			}
			tag += create_tag(n);
		}
	}
	if (mother == "<b") {
		cta();
		TipNo = 1;
	}
	s_tip(TipNo, tag);
}

function ct(tid) {
	var k;
	// Tips tid and above all go, up to the 20th: that one stays open while a mouse move holds
	// the level at 19 under the cap. The next tip opens at tid's level.
	for (k = tid; k <= 20; k++) s_ley("", "tip" + k, 0, 0, 0);
	TipNo = tid - 1;
}

function cta() {
	var k;
	for (k = 1; k <= 20; k++) s_ley("", "tip" + k, 0, 0, 0);
	TipNo = 0;
	s_ley("", "imenu", 0, 0, 0);
	s_ley("", "ivier", 0, 0, 0);
}

function g_res(mother, res) {
	var list, code, k, tag;
	if (mother == "&lt;b") mother = "<b";
	TipNo++;
	list = res_info(res, GRES);
	tag = "<span class=\"tmenu\">&gt;&gt;" + res + "に対するアンカーは<b>" + (list.length / 4) + "</b>件</span><br><br>";
	for (k = 0; k < list.length; k += 4) {
		code = list.substring(k, k + 4);
		if (!/^[0-9]{4}$/.test(code)) {
			alert("ダメ。エラー発生。\nレス番=" + res + "\ncode=" + code + "\nコードが数値ではないです");
			TipNo--;
			return;
		}
		tag += create_tag(parseInt(code, 10));
	}
	if (mother == "<b") {
		cta();
		TipNo = 1;
	}
	s_tip(TipNo, tag);
}

function w_res(mother, res) {
	var id, list, k, tag;
	if (mother == "&lt;b") mother = "<b";
	TipNo++;
	id = res_info(res, ID);
	list = id_info(id);
	if (list == -1) {
		TipNo--;
		return;
	}
	tag = "<span class=\"tmenu\">" + id + " の書き込み回数：全<b>" + (list.length / 4) + "</b>回</span><br><br>";
	for (k = 0; k < list.length; k += 4) tag += create_tag(parseInt(list.substring(k, k + 4), 10));
	if (mother == "<b") {
		cta();
		TipNo = 1;
	}
	s_tip(TipNo, tag);
}

function id_info(id) {
	var i;
	if (id == "") return -1;
	for (i = 0; i < ID_Count; i++) if (IdName[i] == id) return IdCode[i];
	return -1;
}

function no_menu(mother, res) {
	var tag;
	if (mother == "&lt;b") mother = "<b";
	if (mother == "<b") cta();
	tag = "<div class=\"menu\">"
		+ "<a class=\"menu\" href=\"\" onClick=\"javascript:abn(" + res + ",7); return false;\">このレスをあぼ～ん</a><br>"
		+ "<a class=\"menu\" href=\"\" onClick=\"javascript:abn('" + js_arg(res_info(res, NAME)) + "',1); return false;\">この名前であぼ～ん</a><br>"
		+ "<a class=\"menu\" href=\"\" onClick=\"javascript:imenuclose(); return false;\">閉じる</a></div>";
	s_ley(tag, "imenu", MouseX, MouseY, 1);
}

function ID_menu(mother, res) {
	var tag, el;
	if (mother == "&lt;b") mother = "<b";
	if (mother == "<b") cta();
	// The label's own text, so that an ID already hidden answers "あぼーん済み".
	el = document.getElementById("id" + res);
	tag = "<div class=\"menu\">"
		+ "<a class=\"menu\" href=\"\" onClick=\"javascript:abn('" + js_arg(el ? el.innerHTML : "") + "',4); return false;\">このIDをあぼーん</a><br>"
		+ "<a class=\"menu\" href=\"\" onClick=\"javascript:imenuclose(); return false;\">閉じる</a></div>";
	s_ley(tag, "imenu", MouseX, MouseY, 1);
}

function abn(info, mode) {
	var n, k, list;
	imenuclose();
	if (abnmsg == 0) {
		alert("このあぼ～ん機能は、ブラウザの表示上で行われるものです。\nブラウザを閉じたり、再読み込みを行うとあぼ～ん情報は失われます。\n\nあぼ～ん設定を保存したい場合は、「ユーザーあぼ～ん」を行ってください。\n詳しくはソースの最後の方に記述してあります。");
		abnmsg = 1;
	}
	if (info === "" || info == null) return;
	if (mode == 1) {
		for (n = 1; n <= Max_Res; n++) if (res_info(n, NAME) == info) go_abn(n);
	} else if (mode == 4) {
		list = id_info(info);
		if (list == -1) {
			if (info == "あぼ～ん") alert("あぼーん済み");
			else alert("ダメ。エラー発生。\ninfo=" + info + "\nmode=" + mode + "\nabn()");
			return;
		}
		for (k = 0; k < list.length; k += 4) go_abn(parseInt(list.substring(k, k + 4), 10));
	} else if (mode == 5) {
		for (n = 1; n <= Max_Res; n++) if (res_info(n, BODY).indexOf(info) >= 0) go_abn(n);
	} else if (mode == 7) {
		go_abn(info);
	}
}

function go_abn(res) {
	set_res(res, NAME, "あぼ～ん");
	set_res(res, MAIL, "あぼ～ん");
	set_res(res, ID, "あぼ～ん");
	set_res(res, BODY, "");
	set_res(res, IDCOLOR, "#000000");
}

function create_tag(res) {
	var c = res_info(res, GRES).length / 4;
	var date;
	var tag = "<a href=\"\" style=\"color:" + (c == 0 ? "#0000ff" : (c <= 3 ? "#660066" : "#ff0000")) + "\" class=\"no\""
		+ " onMouseover=\"javascript:g_res('<t'," + res + ");\" onClick=\"javascript:no_menu('<t'," + res + "); return false;\">" + res + "</a>"
		+ " 名前：" + res_info(res, NAME) + "[" + res_info(res, MAIL) + "]";
	// The post's date element already carries its label.
	date = res_info(res, DATE);
	tag += (date.indexOf(" 投函日：") == 0) ? date : " 投函日：" + date;
	if (IDMode == 1) {
		tag += "<a href=\"\" onMouseover=\"javascript:w_res('<t'," + res + ");\" onClick=\"javascript:ID_menu('<t'," + res + "); return false;\">ID:</a>" + res_info(res, ID);
	}
	tag += "<div class=\"bo\">" + res_info(res, BODY) + "</div>";
	// The body's anchors were written as calls from the page; inside a tip they are calls
	// from the tip. Only the origin argument changes: current browsers give back tags in
	// lower case ("<br>" must stay) and the "<" of an attribute as "&lt;".
	return tag.replace(/(<|&lt;)b'/g, "$1t'");
}

function s_tip(tid, tag) {
	var x = MouseX;
	var y = MouseY + 10;
	var w = document.body.clientWidth;
	if (tag != "") {
		if (w > 0 && x > 0.6 * w) x = 0.6 * x;
		tag = "<div class=\"ttext\">" + tag + "<br>"
			+ "<a class=\"tmenu\" href=\"\" onClick=\"javascript:ct(" + tid + "); return false;\">閉じる</a> | "
			+ "<a class=\"tmenu\" href=\"\" onClick=\"javascript:cta(); return false;\">全部閉じる</a></div>";
	}
	s_ley(tag, "tip" + tid, x, y, 1);
}

function i_menu(url, file) {
	s_ley("", "ivier", 0, 0, 0);
	var tag = "<div class=\"menu\">"
		+ "<a class=\"menu\" href=\"\" onClick=\"javascript:ijmp('" + js_arg(url) + "'); return false;\">URLを開く</a><br>"
		+ "<a class=\"menu\" href=\"\" onClick=\"javascript:ishow('" + js_arg(file) + "'); return false;\">別窓表示</a><br>"
		+ "<a class=\"menu\" href=\"\" onClick=\"javascript:imenuclose(); return false;\">閉じる</a></div>";
	s_ley(tag, "imenu", MouseX, MouseY, 1);
}

function ijmp(url) {
	imenuclose();
	window.open(url, "_blank");
}

function ishow(file) {
	imenuclose();
	window.open("img/" + file, "_target");
}

function imenuclose() {
	s_ley("", "imenu", 0, 0, 0);
}

function i_vier(mother, url, file) {
	var tag;
	if (mother == "&lt;b") mother = "<b";
	if (mother == "<b") cta();
	// The address reached the script decoded from its attribute: markup again, unless escaped.
	tag = "<div class=\"ttext\">" + html_text(url) + "<br>"
		+ "<img src=\"img/" + file + "\" width=\"300\" hspace=\"10\"><br>"
		+ "<a class=\"tmenu\" href=\"" + html_text(url) + "\" target=\"_blank\">URLを開く</a> "
		+ "<a class=\"tmenu\" href=\"\" onClick=\"javascript:ishow('" + js_arg(file) + "'); return false;\">別窓表示</a><br>"
		+ "<a class=\"tmenu\" href=\"\" onClick=\"javascript:ivclose('<t'); return false;\">閉じる</a></div>";
	s_ley(tag, "ivier", MouseX + 10, MouseY, 1);
}

function ivclose(mode) {
	if (mode == "<t" || mode == "&lt;t") s_ley("", "ivier", 0, 0, 0);
}

function set_res(nomber, who, info) {
	var el = null;
	if (who == 1) el = document.getElementById("name" + nomber);
	else if (who == 2) el = document.getElementById("mail" + nomber);
	else if (who == 3) {
		alert("ダメ。エラー発生\n nomber=" + nomber + "\nwho=3");
		return;
	} else if (who == 4) {
		if (IDMode == 1) el = document.getElementById("id" + nomber);
	} else if (who == 5) el = document.getElementById("bo" + nomber);
	else if (who == 6) {
		if (nomber > 0 && nomber <= 1001) Anchor[nomber - 1] = info;
		return;
	} else if (who == 7 || who == 8) {
		el = document.getElementById((who == 7 ? "n" : "ic") + nomber);
		if (el) el.style.color = info;
		return;
	} else {
		alert("ダメ。エラー発生\n nomber=" + nomber + "\nwho=" + who + "\nset_res()");
		return;
	}
	if (el) el.innerHTML = info;
}

function res_info(nomber, who) {
	var el = null, t;
	if (!(nomber > 0 && nomber < 1001 && nomber <= Max_Res)) return "";
	if (who == 1) el = document.getElementById("name" + nomber);
	else if (who == 2) el = document.getElementById("mail" + nomber);
	else if (who == 3) el = document.getElementById("date" + nomber);
	else if (who == 5) el = document.getElementById("bo" + nomber);
	else if (who == 4) {
		if (IDMode != 1) return "";
		el = document.getElementById("id" + nomber);
		t = el ? el.innerHTML : "";
		return (t == "あぼ～ん") ? "" : t;
	} else if (who == 6) return Anchor[nomber - 1];
	else {
		alert("ダメ。エラー発生\n nomber=" + nomber + "\nwho=" + who + "\nres_info()");
		return "";
	}
	return el ? el.innerHTML : "";
}

function s_ley(tag, ley, x, y, t) {
	var el = document.getElementById(ley);
	if (!el) return;
	el.innerHTML = tag;
	if (tag != "") {
		if (BMode == "NN") {
			el.style.left = x + "px";
			el.style.top = y + "px";
		} else {
			el.style.left = x;
			el.style.top = y;
		}
	}
	if (t == 1) el.style.zIndex = 1;
}

function url_tip(mode, MsgType) {
	var msg = "";
	if (mode == 1) {
		if (MsgType == 1) msg = "URLクリックで別窓表示します";
		else if (MsgType == 2) msg = "NGファイル注意！";
		else if (MsgType == 3) msg = "画像ダウンロード失敗";
		else if (MsgType == 4) msg = "ダウンロード失敗";
		else if (MsgType == 5) msg = "圧縮ファイルダウンロードしました";
		if (msg != "") s_ley("<div class=\"ttext\">" + msg + "</div>", "url_t", MouseX + 10, MouseY, 0);
	} else if (mode == 2) {
		s_ley("", "url_t", 0, 0, 0);
	}
}

// A text as a quoted argument inside an onClick attribute: escaped for the script string,
// then for the attribute, so that the call receives the text exactly.
function html_text(text) {
	return String(text).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

function js_arg(text) {
	return String(text).replace(/\\/g, "\\\\").replace(/'/g, "\\'").replace(/&/g, "&amp;")
		.replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}
