// The catalogue page. The fixed text is written here in Shift_JIS (like every literal of the
// program) and turned into UTF-8 once; each row is made once per change of its entry.
#include "archive/catalogue_page.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/encoding.h"
#include "store/text.h"

namespace pio {
namespace {

// The page around the rows. "%%NAME%%" marks where the numbers of the moment go.
const char kPageTemplate[] = R"PIO(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src 'self' file:; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<meta name="generator" content="Pio">
<title>ピオの保存スレ一覧</title>
<style>
:root{color-scheme:light dark;--bg:#fbfaf7;--fg:#222;--muted:#666;--line:#ddd;--accent:#0a58c9;--live:#17753a;--fallen:#a03c00;--skipped:#5c5c5c;--chip:#fff}
@media (prefers-color-scheme:dark){:root{--bg:#16181b;--fg:#e8e8e8;--muted:#a4a4a4;--line:#34373c;--accent:#86b6ff;--live:#72d492;--fallen:#ffa56e;--skipped:#b4b4b4;--chip:#202328}}
*{box-sizing:border-box}
body{margin:0;padding:16px 20px 40px;background:var(--bg);color:var(--fg);font:15px/1.5 system-ui,-apple-system,"Segoe UI","Hiragino Sans","Noto Sans CJK JP","IPAGothic","Meiryo",sans-serif}
h1{font-size:1.35em;margin:0 0 2px}
.lead{margin:0 0 10px;color:var(--muted)}
.totals{display:flex;flex-wrap:wrap;gap:6px 10px;margin:0 0 14px;padding:0;list-style:none}
.totals li{background:var(--chip);border:1px solid var(--line);border-radius:8px;padding:4px 10px}
.totals b{font-variant-numeric:tabular-nums;margin-left:4px}
.controls{display:flex;flex-wrap:wrap;gap:8px 14px;align-items:flex-end;margin:0 0 10px}
.controls label{display:flex;flex-direction:column;font-size:.85em;color:var(--muted)}
input,select{font:inherit;color:var(--fg);background:var(--chip);border:1px solid var(--line);border-radius:6px;padding:6px 8px}
input{width:18em;max-width:100%}
#count{font-size:.9em;color:var(--muted);padding-bottom:7px}
table{width:100%;border-collapse:collapse}
th{text-align:left;white-space:nowrap;border-bottom:2px solid var(--line);padding:0}
th button{font:inherit;font-weight:bold;color:inherit;background:none;border:0;padding:6px 6px;cursor:pointer;border-radius:4px}
th button:hover{background:var(--chip)}
th[aria-sort=ascending] button::after{content:" \25B2";font-size:.75em}
th[aria-sort=descending] button::after{content:" \25BC";font-size:.75em}
td{border-bottom:1px solid var(--line);padding:6px;vertical-align:middle}
.num{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
th.num{text-align:right}
.time{white-space:nowrap;font-variant-numeric:tabular-nums}
.thumb{width:60px}
.thumb img{display:block;width:48px;height:48px;object-fit:cover;border-radius:4px;background:var(--line)}
.title a{overflow-wrap:anywhere}
.board{white-space:nowrap}
.st{display:inline-block;padding:0 7px;border-radius:9px;font-size:.85em;border:1px solid currentColor;white-space:nowrap}
.st.live{color:var(--live)}.st.fallen{color:var(--fallen)}.st.skipped{color:var(--skipped)}
a{color:var(--accent)}
:focus-visible{outline:3px solid var(--accent);outline-offset:2px}
[hidden]{display:none!important}
.note{color:var(--muted);margin:16px 0}
@media (max-width:720px){
body{padding:10px 10px 30px;font-size:14px}
input{width:100%}.controls label:first-child{flex:1 1 100%}
thead tr{display:flex;flex-wrap:wrap;gap:2px 4px;border-bottom:2px solid var(--line);padding-bottom:4px}
th{border:0}th.thumb{display:none}
table,tbody{display:block}
tbody tr{display:block;position:relative;min-height:66px;padding:8px 0 8px 62px;border-bottom:1px solid var(--line)}
tbody td{display:inline-block;border:0;padding:1px 12px 1px 0;text-align:left!important;white-space:nowrap}
td.thumb{position:absolute;left:0;top:8px;width:auto;padding:0}
td.title{display:block;white-space:normal;padding-bottom:3px}
td[data-label]::before{content:attr(data-label) " ";color:var(--muted);font-size:.85em}
}
</style>
</head>
<body>
<h1>ピオの保存スレ一覧</h1>
<p class="lead">マスター、Saveフォルダに保存したスレの一覧です。</p>
<ul class="totals">
<li>現存<b id="n-live">%%LIVE%%</b></li>
<li>dat落ち<b id="n-fallen">%%FALLEN%%</b></li>
<li>スキップ<b id="n-skipped">%%SKIPPED%%</b></li>
<li>合計<b id="n-all">%%ALL%%</b></li>
<li>ディスク使用量<b id="n-bytes">%%BYTES%%</b></li>
</ul>
<div class="controls">
<label for="q">スレタイ・板で絞り込み<input id="q" type="search" autocomplete="off" placeholder="入力すると絞り込みます"></label>
<label for="state">状態<select id="state"><option value="">すべて</option><option value="live">現存</option><option value="fallen">dat落ち</option><option value="skipped">スキップ</option></select></label>
<output id="count" for="q state" aria-live="polite" data-unit="件"></output>
</div>
<table id="list">
<thead><tr>
<th class="thumb"><span hidden>画像</span></th>
<th data-key="title"><button type="button">スレタイ</button></th>
<th data-key="rank"><button type="button">状態</button></th>
<th class="num" data-key="res"><button type="button">レス数</button></th>
<th data-key="board"><button type="button">板</button></th>
<th data-key="time" aria-sort="descending"><button type="button">最終更新</button></th>
<th class="num" data-key="pics"><button type="button">画像</button></th>
<th class="num" data-key="arcs"><button type="button">書庫</button></th>
<th class="num" data-key="size"><button type="button">容量</button></th>
</tr></thead>
<tbody id="rows">
%%ROWS%%</tbody>
</table>
<p class="note" id="empty"%%EMPTY%%>マスター、保存したスレはまだありません。</p>
<p class="note" id="none" hidden>マスター、その条件のスレは見つからないです。</p>
<script>
(function () {
  'use strict';
  var tbody = document.getElementById('rows');
  var rows = Array.prototype.slice.call(tbody.querySelectorAll('tr[data-state]'));
  var query = document.getElementById('q');
  var state = document.getElementById('state');
  var count = document.getElementById('count');
  var none = document.getElementById('none');
  var heads = Array.prototype.slice.call(document.querySelectorAll('th[data-key]'));
  var textKeys = { title: 1, board: 1 };
  var ascendingFirst = { title: 1, board: 1, rank: 1 };
  var collator = window.Intl && Intl.Collator ? new Intl.Collator('ja', { numeric: true }) : null;
  var key = 'time';
  var dir = -1;
  function pad(n) { return (n < 10 ? '0' : '') + n; }
  rows.forEach(function (r) {
    var d = new Date(Number(r.getAttribute('data-time')) * 1000);
    var t = r.querySelector('time');
    if (t && !isNaN(d.getTime())) {
      t.textContent = d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate()) + ' ' +
        pad(d.getHours()) + ':' + pad(d.getMinutes());
    }
    r.pioTitle = r.querySelector('.title').textContent;
    r.pioBoard = r.querySelector('.board').textContent;
    r.pioText = (r.pioTitle + '\n' + r.pioBoard).toLowerCase();
  });
  function value(r, k) {
    if (k === 'title') return r.pioTitle;
    if (k === 'board') return r.pioBoard;
    return Number(r.getAttribute('data-' + k));
  }
  function compare(a, b) {
    var x = value(a, key), y = value(b, key), c;
    if (textKeys[key]) c = collator ? collator.compare(x, y) : (x < y ? -1 : x > y ? 1 : 0);
    else c = x - y;
    // Equal keys keep the newest first.
    return c !== 0 ? c * dir : Number(b.getAttribute('data-time')) - Number(a.getAttribute('data-time'));
  }
  function sort() {
    rows.sort(compare);
    var frag = document.createDocumentFragment();
    rows.forEach(function (r) { frag.appendChild(r); });
    tbody.appendChild(frag);
    heads.forEach(function (h) {
      if (h.getAttribute('data-key') === key) h.setAttribute('aria-sort', dir < 0 ? 'descending' : 'ascending');
      else h.removeAttribute('aria-sort');
    });
  }
  function filter() {
    var words = query.value.toLowerCase().split(/\s+/).filter(function (w) { return w !== ''; });
    var wanted = state.value;
    var shown = 0;
    rows.forEach(function (r) {
      var ok = (!wanted || r.getAttribute('data-state') === wanted) &&
        words.every(function (w) { return r.pioText.indexOf(w) >= 0; });
      r.hidden = !ok;
      if (ok) shown++;
    });
    count.textContent = shown + ' / ' + rows.length + ' ' + count.getAttribute('data-unit');
    none.hidden = shown > 0 || rows.length === 0;
  }
  heads.forEach(function (h) {
    h.querySelector('button').addEventListener('click', function () {
      var k = h.getAttribute('data-key');
      if (k === key) dir = -dir;
      else { key = k; dir = ascendingFirst[k] ? 1 : -1; }
      sort();
    });
  });
  query.addEventListener('input', filter);
  state.addEventListener('change', filter);
  filter();
})();
</script>
</body>
</html>
)PIO";

struct Template {
  std::vector<std::string> pieces;  // text between the marks
  std::vector<std::string> marks;   // the mark after each piece but the last
};

// The page template in UTF-8, cut at its marks.
const Template& PageTemplate() {
  static const Template t = [] {
    Template out;
    std::string text = platform::Utf8FromSjis(kPageTemplate);
    std::size_t at = 0;
    for (;;) {
      std::size_t open = text.find("%%", at);
      std::size_t close = open == std::string::npos ? open : text.find("%%", open + 2);
      if (close == std::string::npos) break;
      out.pieces.push_back(text.substr(at, open - at));
      out.marks.push_back(text.substr(open + 2, close - open - 2));
      at = close + 2;
    }
    out.pieces.push_back(text.substr(at));
    return out;
  }();
  return t;
}

struct StateText {
  const char* id;
  const char* rank;
  std::string label;  // UTF-8
};

const StateText& StateOf(PageState state) {
  static const StateText texts[] = {
      {"live", "0", platform::Utf8FromSjis("現存")},
      {"fallen", "1", platform::Utf8FromSjis("dat落ち")},
      {"skipped", "2", platform::Utf8FromSjis("スキップ")},
  };
  switch (state) {
    case PageState::Down: return texts[1];
    case PageState::Skip: return texts[2];
    default: return texts[0];
  }
}

struct RowLabels {
  std::string state, res, board, time, pics, arcs, size;
};

const RowLabels& Labels() {
  static const RowLabels labels{platform::Utf8FromSjis("状態"),     platform::Utf8FromSjis("レス"),
                                platform::Utf8FromSjis("板"),       platform::Utf8FromSjis("更新"),
                                platform::Utf8FromSjis("画像"),     platform::Utf8FromSjis("書庫"),
                                platform::Utf8FromSjis("容量")};
  return labels;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

// A name as one path segment of a relative link: every byte but the unreserved ones encoded.
void AppendUrlSegment(std::string& out, const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

// The few entities a title or board name carries on the BBS read as the characters they
// stand for, so that escaping them again shows what the thread page shows.
std::string DecodeBasicEntities(const std::string& text) {
  static const struct {
    const char* entity;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&#039;", '\''}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool done = false;
    if (text[i] == '&') {
      for (const auto& e : kEntities) {
        std::string_view name(e.entity);
        if (text.compare(i, name.size(), name) == 0) {
          out += e.c;
          i += name.size();
          done = true;
          break;
        }
      }
    }
    if (!done) out += text[i++];
  }
  return out;
}

std::string SizeText(std::int64_t bytes) {
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes < 0 ? 0 : bytes) + " B";
  double v = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  while (v >= 1024.0 && unit < 3) {
    v /= 1024.0;
    ++unit;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %s", v, kUnits[unit]);
  return buf;
}

// "2026-12-12T20:45:00Z" and "2026-12-12 20:45 UTC" (the script shows local time instead).
void AppendTime(std::string& out, std::int64_t seconds) {
  const platform::UtcTime t = platform::UtcTimeOf(seconds);
  const int y = static_cast<int>(t.year), mo = t.month, d = t.day, h = t.hour, mi = t.minute, s = t.second;
  char iso[48], shown[48];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02dZ", y, mo, d, h, mi, s);
  std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d UTC", y, mo, d, h, mi);
  out += "<time datetime=\"";
  out += iso;
  out += "\">";
  out += shown;
  out += "</time>";
}

void AppendCell(std::string& out, const char* cls, const std::string& label, const std::string& escaped_text) {
  out += "<td class=\"";
  out += cls;
  out += "\" data-label=\"";
  out += label;
  out += "\">";
  out += escaped_text;
  out += "</td>";
}

}  // namespace

std::string CatalogueRow(const CatalogueEntry& e) {
  const StateText& st = StateOf(e.state);
  const RowLabels& l = Labels();
  std::string href;
  AppendUrlSegment(href, platform::Utf8FromSjis(e.folder));
  std::string title = platform::Utf8FromSjis(DecodeBasicEntities(e.title.empty() ? e.folder : e.title));
  std::string board = platform::Utf8FromSjis(DecodeBasicEntities(e.board));

  std::string row;
  row.reserve(1024);
  row += "<tr data-state=\"";
  row += st.id;
  row += "\" data-rank=\"";
  row += st.rank;
  row += "\" data-time=\"" + std::to_string(e.modified) + "\" data-res=\"" + std::to_string(e.res_count) +
         "\" data-pics=\"" + std::to_string(e.pictures) + "\" data-arcs=\"" + std::to_string(e.archives) +
         "\" data-size=\"" + std::to_string(e.bytes) + "\">\n<td class=\"thumb\">";
  if (!e.first_picture.empty()) {
    row += "<img loading=\"lazy\" decoding=\"async\" width=\"48\" height=\"48\" alt=\"\" src=\"" + href + "/img/";
    AppendUrlSegment(row, platform::Utf8FromSjis(e.first_picture));
    row += "\">";
  }
  row += "</td><td class=\"title\"><a href=\"" + href + "/index.html\">";
  AppendEscaped(row, title);
  row += "</a></td>";
  AppendCell(row, "state", l.state, "<span class=\"st " + std::string(st.id) + "\">" + st.label + "</span>");
  AppendCell(row, "num res", l.res, std::to_string(e.res_count));
  std::string escaped_board;
  AppendEscaped(escaped_board, board);
  AppendCell(row, "board", l.board, escaped_board);
  std::string time;
  AppendTime(time, e.modified);
  AppendCell(row, "time", l.time, time);
  AppendCell(row, "num pics", l.pics, std::to_string(e.pictures));
  AppendCell(row, "num arcs", l.arcs, std::to_string(e.archives));
  AppendCell(row, "num size", l.size, SizeText(e.bytes));
  row += "</tr>\n";
  return row;
}

std::string CataloguePage(const CatalogueTotals& totals, const std::vector<const std::string*>& rows) {
  const Template& t = PageTemplate();
  std::size_t size = 0;
  for (const std::string* r : rows) size += r->size();
  std::string page;
  page.reserve(size + 16 * 1024);
  for (std::size_t i = 0; i < t.pieces.size(); ++i) {
    page += t.pieces[i];
    if (i >= t.marks.size()) break;
    const std::string& mark = t.marks[i];
    if (mark == "LIVE") page += std::to_string(totals.live);
    else if (mark == "FALLEN") page += std::to_string(totals.fallen);
    else if (mark == "SKIPPED") page += std::to_string(totals.skipped);
    else if (mark == "ALL") page += std::to_string(totals.live + totals.fallen + totals.skipped);
    else if (mark == "BYTES") page += SizeText(totals.bytes);
    else if (mark == "EMPTY") page += rows.empty() ? "" : " hidden";
    else if (mark == "ROWS")
      for (const std::string* r : rows) page += *r;
  }
  return page;
}

}  // namespace pio
