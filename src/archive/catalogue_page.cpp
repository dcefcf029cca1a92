// The catalogue page and its data files. The fixed text is written here in Shift_JIS (like
// every literal of the program) and turned into UTF-8 once; each row is made once per change
// of its entry.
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
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src 'self' file:; style-src 'unsafe-inline'; script-src 'self' file: 'unsafe-inline'">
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
.series{display:inline-flex;gap:8px;margin-left:10px;font-size:.85em;white-space:nowrap}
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
<li>現存<b id="n-live"></b></li>
<li>dat落ち<b id="n-fallen"></b></li>
<li>スキップ<b id="n-skipped"></b></li>
<li>合計<b id="n-all"></b></li>
<li>ディスク使用量<b id="n-bytes"></b></li>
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
<tbody id="rows"></tbody>
</table>
<p class="note" id="empty" hidden>マスター、保存したスレはまだありません。</p>
<p class="note" id="none" hidden>マスター、その条件のスレは見つからないです。</p>
<script>
// The rows come from the data files beside this page: %%LIVE_FILE%% (threads written lately,
// with the number of archive files) and %%ARCHIVE_FILE%%1.js ... (threads that fell or were
// skipped). Each calls pioCatalogue(archive files or -1, rows).
var pioData = { rows: [], archives: -1 };
function pioCatalogue(archives, rows) {
  if (archives >= 0) pioData.archives = archives;
  for (var i = 0; i < rows.length; i++) pioData.rows.push(rows[i]);
}
</script>
<script src="%%LIVE_FILE%%"></script>
<script>
(function () {
  'use strict';
  var tbody = document.getElementById('rows');
  var rows = [];
  var query = document.getElementById('q');
  var state = document.getElementById('state');
  var count = document.getElementById('count');
  var none = document.getElementById('none');
  var heads = Array.prototype.slice.call(document.querySelectorAll('th[data-key]'));
  var textKeys = { title: 1, board: 1 };
  var ascendingFirst = { title: 1, board: 1, rank: 1 };
  var collator = window.Intl && Intl.Collator ? new Intl.Collator('ja', { numeric: true }) : null;
  var states = { live: ['0', '現存'], fallen: ['1', 'dat落ち'], skipped: ['2', 'スキップ'] };
  var key = 'time';
  var dir = -1;
  function pad(n) { return (n < 10 ? '0' : '') + n; }
  function sizeText(bytes) {
    if (bytes < 1024) return Math.max(bytes, 0) + ' B';
    var units = ['KB', 'MB', 'GB', 'TB'], v = bytes / 1024, u = 0;
    while (v >= 1024 && u < 3) { v /= 1024; u++; }
    return v.toFixed(1) + ' ' + units[u];
  }
  function cell(tr, cls, label, text) {
    var td = document.createElement('td');
    td.className = cls;
    if (label) td.setAttribute('data-label', label);
    if (text !== null) td.textContent = text;
    tr.appendChild(td);
    return td;
  }
  // One data row: [state, folder as a link segment, first picture as a link segment or "",
  // posts, time of the page, pictures, archives, bytes, title, board], and for a part of a
  // series the folders of the parts before and after it (either may be "").
  function makeRow(d) {
    var st = states[d[0]] || states.live;
    var tr = document.createElement('tr');
    tr.setAttribute('data-state', states[d[0]] ? d[0] : 'live');
    tr.setAttribute('data-rank', st[0]);
    tr.setAttribute('data-time', String(d[4]));
    tr.setAttribute('data-res', String(d[3]));
    tr.setAttribute('data-pics', String(d[5]));
    tr.setAttribute('data-arcs', String(d[6]));
    tr.setAttribute('data-size', String(d[7]));
    var thumb = cell(tr, 'thumb', null, null);
    if (d[2]) {
      var img = document.createElement('img');
      img.loading = 'lazy';
      img.decoding = 'async';
      img.width = 48;
      img.height = 48;
      img.alt = '';
      img.src = d[1] + '/img/' + d[2];
      thumb.appendChild(img);
    }
    var a = document.createElement('a');
    a.href = d[1] + '/index.html';
    a.textContent = d[8];
    var titleCell = cell(tr, 'title', null, null);
    titleCell.appendChild(a);
    if (d[10] || d[11]) {
      var nav = document.createElement('span');
      nav.className = 'series';
      [[d[10], 'prev', '\u2190 前スレ'], [d[11], 'next', '次スレ \u2192']].forEach(function (l) {
        if (!l[0]) return;
        var link = document.createElement('a');
        link.className = l[1];
        link.rel = l[1];
        link.href = l[0] + '/index.html';
        link.textContent = l[2];
        nav.appendChild(link);
      });
      titleCell.appendChild(nav);
    }
    var badge = document.createElement('span');
    badge.className = 'st ' + tr.getAttribute('data-state');
    badge.textContent = st[1];
    cell(tr, 'state', '状態', null).appendChild(badge);
    cell(tr, 'num res', 'レス', String(d[3]));
    cell(tr, 'board', '板', d[9]);
    var time = document.createElement('time');
    var when = new Date(d[4] * 1000);
    if (!isNaN(when.getTime())) {
      time.setAttribute('datetime', when.toISOString());
      time.textContent = when.getFullYear() + '-' + pad(when.getMonth() + 1) + '-' + pad(when.getDate()) + ' ' +
        pad(when.getHours()) + ':' + pad(when.getMinutes());
    }
    cell(tr, 'time', '更新', null).appendChild(time);
    cell(tr, 'num pics', '画像', String(d[5]));
    cell(tr, 'num arcs', '書庫', String(d[6]));
    cell(tr, 'num size', '容量', sizeText(d[7]));
    tr.pioTitle = d[8];
    tr.pioBoard = d[9];
    tr.pioText = (d[8] + '\n' + d[9]).toLowerCase();
    return tr;
  }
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
  function show() {
    // A thread moving between files may be in two of them for a moment: its newest row wins.
    var byFolder = {};
    pioData.rows.forEach(function (d) {
      var seen = byFolder[d[1]];
      if (!seen || d[4] >= seen[4]) byFolder[d[1]] = d;
    });
    var totals = { live: 0, fallen: 0, skipped: 0 }, bytes = 0;
    Object.keys(byFolder).sort().forEach(function (folder) {
      var r = makeRow(byFolder[folder]);
      totals[r.getAttribute('data-state')]++;
      bytes += Number(r.getAttribute('data-size'));
      rows.push(r);
    });
    document.getElementById('n-live').textContent = totals.live;
    document.getElementById('n-fallen').textContent = totals.fallen;
    document.getElementById('n-skipped').textContent = totals.skipped;
    document.getElementById('n-all').textContent = rows.length;
    document.getElementById('n-bytes').textContent = sizeText(bytes);
    document.getElementById('empty').hidden = rows.length > 0;
    sort();
    filter();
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
  var pending = Math.max(pioData.archives, 0);
  if (pending === 0) show();
  for (var i = 1; i <= pioData.archives; i++) {
    var s = document.createElement('script');
    s.src = '%%ARCHIVE_FILE%%' + i + '.js';
    s.onload = s.onerror = function () { if (--pending === 0) show(); };
    document.body.appendChild(s);
  }
})();
</script>
</body>
</html>
)PIO";

// The few entities a title or board name carries on the BBS read as the characters they
// stand for, so that escaping them again shows what the thread page shows.
std::string DecodeBasicEntities(const std::string& text) {
  // Each position that starts with "&" is tested against this table and the first full match
  // becomes its one character. The scan then jumps past the entity and never rereads the output,
  // so decoding happens only once: "a&amp;lt;b" becomes "a&lt;b", not "a<b". An entity not in the
  // table, such as "&nbsp;", is copied byte by byte. A Shift_JIS trail byte is at least 0x40, so
  // it can never be taken for the "&" (0x26) that starts an entity.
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
        // std::string::compare with a count past the end compares only the bytes that remain. So
        // "&am" at the very end of the text fails to match and is copied as it stands.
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

// The returned ids are the keys of the page script's states table. Every state other than Down and
// Skip, Other included, is written as "live", and the script also shows any unknown id as live.
const char* StateId(PageState state) {
  switch (state) {
    case PageState::Down: return "fallen";
    case PageState::Skip: return "skipped";
    default: return "live";
  }
}

// The next search starts after the inserted text, so a replacement that itself holds the mark is
// not replaced again. For example, Replace("%%A%%x%%A%%", "%%A%%", "y") gives "yxy" after two
// replacements.
std::string Replace(std::string text, const std::string& mark, const std::string& by) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
    text.replace(at, mark.size(), by);
  return text;
}

}  // namespace

void AppendJsString(std::string& out, std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // U+2028 and U+2029 end a line in older script engines.
    if (c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xA8) {
      // U+2028 is E2 80 A8 and U+2029 is E2 80 A9, and the 0xFE mask accepts both third bytes. The
      // i += 2 here together with the loop's ++i steps over all three bytes of the character.
      out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Percent-encodes every byte except the unreserved characters A-Z, a-z, 0-9, "-", ".", "_" and
// "~", using upper-case hex. This encodes a space as "%20", a "/" as "%2F", and each byte of a
// multi-byte character separately, e.g. "あ" (E3 81 82) becomes "%E3%81%82". The output holds only
// those characters and "%", so CatalogueRow can put it between quotes without AppendJsString.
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

// Builds one row in the order the page's makeRow reads it: [state id, folder link segment, first
// picture link segment or "", posts, modified seconds, pictures, archives, bytes, title, board],
// then previous and next folder for a part of a series. The folder and picture names are
// Shift_JIS, so they go to UTF-8 before percent-encoding. Title and board get their entities
// decoded, are converted, and are then escaped as script strings.
std::string CatalogueRow(const CatalogueEntry& e) {
  std::string href, picture;
  AppendUrlSegment(href, platform::Utf8FromSjis(e.folder));
  if (!e.first_picture.empty()) AppendUrlSegment(picture, platform::Utf8FromSjis(e.first_picture));
  std::string row;
  // The reservation is only an estimate covering the fixed fields and both texts; the string still
  // grows if the folder segments are long.
  row.reserve(256 + e.title.size() + e.board.size());
  row += "[\"";
  row += StateId(e.state);
  // The numbers are written as plain decimal literals, so the script reads them as numbers. That
  // matters because makeRow computes dates with d[4] * 1000 and sizeText(d[7]).
  row += "\",\"" + href + "\",\"" + picture + "\"," + std::to_string(e.res_count) + ',' + std::to_string(e.modified) +
         ',' + std::to_string(e.pictures) + ',' + std::to_string(e.archives) + ',' + std::to_string(e.bytes) + ',';
  // A title left empty by ReadCatalogueEntry (no <title> found) is replaced by the folder name, so
  // the link text is never blank. Decoding runs on the Shift_JIS bytes before conversion, which
  // works because every entity is ASCII.
  AppendJsString(row, platform::Utf8FromSjis(DecodeBasicEntities(e.title.empty() ? e.folder : e.title)));
  row += ',';
  AppendJsString(row, platform::Utf8FromSjis(DecodeBasicEntities(e.board)));
  // Only a part of a series has the links, so every other row reads as before.
  if (!e.previous.empty() || !e.next.empty()) {
    for (const std::string* folder : {&e.previous, &e.next}) {
      row += ",\"";
      AppendUrlSegment(row, platform::Utf8FromSjis(*folder));
      row += '"';
    }
  }
  row += ']';
  return row;
}

// Wraps the rows in the call the page script defines. The live file passes the number of archive
// files; archive files pass -1, which leaves pioData.archives unchanged. For example,
// archive_files 3 and rows R1, R2 give "pioCatalogue(3, [\nR1,\nR2\n]);\n", and no rows give
// "pioCatalogue(3, [\n]);\n". Rows appear in the order given, which WriteFileLocked sorts newest
// first.
std::string CatalogueData(int archive_files, const std::vector<const std::string*>& rows) {
  std::size_t size = 32;
  // Each row adds its length plus 2 for the ",\n" or "\n" after it. The 32 covers the call's head
  // and tail for a count of a few digits.
  for (const std::string* r : rows) size += r->size() + 2;
  std::string data;
  data.reserve(size);
  data += "pioCatalogue(" + std::to_string(archive_files) + ", [\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    data += *rows[i];
    data += i + 1 < rows.size() ? ",\n" : "\n";
  }
  data += "]);\n";
  return data;
}

// The page is built once, on first use, and the same text is returned afterwards; the
// initialization of a function-local static is thread-safe in C++11. The template is converted
// from Shift_JIS first and the markers are replaced after. Both markers and the file names put in
// their place are ASCII, so the conversion leaves the markers intact. "%%LIVE_FILE%%" appears in
// the template's comment and in the script src, and "%%ARCHIVE_FILE%%" in the comment and in the
// loader loop, which appends the file number and ".js".
std::string CataloguePage() {
  static const std::string page =
      Replace(Replace(platform::Utf8FromSjis(kPageTemplate), "%%LIVE_FILE%%", kCatalogueLiveName), "%%ARCHIVE_FILE%%",
              kCatalogueArchivePrefix);
  return page;
}

}  // namespace pio
