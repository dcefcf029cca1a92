// The viewer script of saved thread pages, in a real browser, with real mouse events.
// The pages under PIO_PAGES were written by the program (see run.sh); each fixture thread
// shows one thing. Every page is watched for uncaught script errors and for dialogs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { isDeepStrictEqual } from 'node:util';
import { forEachEngine, browser } from './engines.mjs';

const PAGES = process.env.PIO_PAGES;
const SCREENS = process.env.PIO_SCREENS || fs.mkdtempSync(path.join(os.tmpdir(), 'pio-screens-'));
assert.ok(PAGES && fs.existsSync(PAGES), 'PIO_PAGES must name the Save folder of the fixture pages');

const BLUE = 'rgb(0, 0, 255)';
const PURPLE = 'rgb(102, 0, 102)';
const RED = 'rgb(255, 0, 0)';
const BLACK = 'rgb(0, 0, 0)';
// The page's "あぼ～ん": Shift_JIS 0x8160 reads as WAVE DASH in browsers, FULLWIDTH TILDE on Windows.
const HIDDEN = /^あぼ[\u301c\uff5e]ん$/;
const tilde = (s) => s.replace(/\u301c/g, '\uff5e');

// Opens a fixture page (optionally a copy edited as a user would edit the saved file) and
// collects its script errors and dialogs. Dialogs are accepted, as a user closes them.
// beforeLoad(page) runs before the page loads: DevTools set-up, watchers.
async function open(fixture, file = 'index.html', initScript = null, beforeLoad = null) {
  const page = await browser().newPage();
  // The largest page (10000 posts, 6 MB) may take long to load on a busy machine.
  page.setDefaultNavigationTimeout(120000);
  if (initScript) await page.addInitScript(initScript);
  if (beforeLoad) await beforeLoad(page);
  const errors = [];
  const dialogs = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('dialog', async (d) => { dialogs.push(d.message()); await d.accept(); });
  await page.goto(pathToFileURL(path.join(PAGES, fixture, file)).href);
  await page.waitForFunction(() => typeof BMode !== 'undefined' && BMode !== '');
  return { page, errors, dialogs };
}

// `expected` matches the console notices a test's page causes on purpose; any other error fails.
async function done({ page, errors }, expected = null) {
  await page.close();
  assert.deepEqual(expected ? errors.filter((e) => !expected.test(e)) : errors, [], 'uncaught script errors');
}

const colour = (page, id) => page.$eval('#' + id, (el) => getComputedStyle(el).color);
const text = (page, selector) => page.locator(selector).innerText();
const global = (page, name) => page.evaluate((n) => window[n], name);
// The anchor link to `target` inside an element (a post body or a tip).
const anchor = (page, inside, target) => page.locator(`${inside} a[href="#r${target}"]`).first();
const tipText = (page, k) => text(page, '#tip' + k);

// A mouse event's handlers may run after the call that sent it returns, later still on a busy
// machine: what a test reads after an event is read again until it holds, for up to 20 s.
// The assertion then reports the last value read.
const SETTLE_MS = 20000;
async function until(read, holds) {
  const end = Date.now() + SETTLE_MS;
  for (;;) {
    const value = await read();
    if (holds(value) || Date.now() >= end) return value;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}
const eventually = {
  equal: async (read, want, message) => assert.equal(await until(read, (v) => v === want), want, message),
  notEqual: async (read, other, message) => assert.notEqual(await until(read, (v) => v !== other), other, message),
  match: async (read, re, message) => assert.match(await until(read, (v) => re.test(v)), re, message),
  deepEqual: async (read, want, message) =>
    assert.deepEqual(await until(read, (v) => isDeepStrictEqual(v, want)), want, message),
};
// Tip k once it shows `re`; its text, for further checks.
async function tipShowing(page, k, re) {
  const shown = await until(() => tipText(page, k), (v) => re.test(v));
  assert.match(shown, re);
  return shown;
}
// Waits until the page's mouse-move handler has seen the mouse at (x, y) of the window: the
// mouse-over and mouse-out handlers of that move have run by then.
async function mouseSeenAt(page, x, y) {
  const seen = () => page.evaluate(([px, py]) =>
    Math.abs(MouseX - (px + window.scrollX)) < 1 && Math.abs(MouseY - (py + window.scrollY)) < 1, [x, y]);
  assert.ok(await until(seen, (v) => v), `mouse seen at ${x}, ${y}`);
}
async function moveTo(page, x, y) {
  await page.mouse.move(x, y);
  await mouseSeenAt(page, x, y);
}

// A user's mouse reaches an element from beside it, in small moves: the browser reports
// mouse-over before the move that caused it, so the script places a tip at the position of
// the previous move. Tests move the same way (a jump to just left of the element, then
// two small steps in) instead of teleporting into the element's centre.
async function hover(page, target, { clear = false } = {}) {
  const locator = typeof target === 'string' ? page.locator(target).first() : target;
  await locator.scrollIntoViewIfNeeded();
  const b = await locator.boundingBox();
  assert.ok(b, 'element is shown');
  const y = b.y + Math.min(b.height / 2, 8);
  let x = b.x + Math.min(b.width / 2, 4);
  if (clear) {
    const along = [];
    for (let px = b.x + 1; px < b.x + b.width - 1; px += 2) along.push({ x: px, y });
    x = (await pointLeavingNoLink(page, { x, y }, along))?.x ?? x;
  }
  await page.mouse.move(b.x - 2, y);
  await page.mouse.move(x, y, { steps: 2 });
  await mouseSeenAt(page, x, y);
  return { x, y };
}

// A click in a layer (a tip, a menu, the image viewer) empties layers and uncovers what lies
// under the mouse; a link there takes the mouse-over and opens a new tip, as it would for a
// user, at a moment that depends on the machine's load. So such a click lands, where the
// target allows, on a point with no link under the layers it empties: the layer at `from`,
// the tips above it, and every layer for "全部閉じる". Gives the first such point of
// `points`, or null.
function pointLeavingNoLink(page, from, points) {
  return page.evaluate(({ from, points }) => {
    const target = document.elementFromPoint(from.x, from.y);
    const layer = target && target.closest('div.tip');
    if (!layer) return null;
    const all = target.textContent === '全部閉じる';
    const level = (el) => { const m = /^tip(\d+)$/.exec(el.id); return m ? Number(m[1]) : 0; };
    const emptied = (el) => {
      const l = el.closest('div.tip');
      return l !== null && (all || l === layer || (level(layer) > 0 && level(l) > level(layer)));
    };
    const uncovered = (p) => document.elementsFromPoint(p.x, p.y).find((el) => !emptied(el));
    return points.find((p) => !uncovered(p)?.closest('a')) ?? null;
  }, { from, points });
}

// "全部閉じる" in the topmost tip, as a user clears tips that cover the posts below them.
async function closeTips(page) {
  const open = await page.evaluate(() => TipNo);
  if (open > 0) await click(page, page.locator(`#tip${open} a.tmenu`, { hasText: '全部閉じる' }));
  await eventually.equal(() => page.evaluate(() => TipNo), 0);
}
async function click(page, target) {
  const at = await hover(page, target, { clear: true });
  await page.mouse.click(at.x, at.y);
}
// Double-click on a layer's left padding, away from its links, as near half-way down as
// leaves no link under the mouse once the layer is emptied.
async function dblclick(page, locator) {
  const b = await locator.boundingBox();
  assert.ok(b, 'layer is shown');
  const mid = { x: b.x + 2, y: b.y + b.height / 2 };
  const down = [];
  for (let dy = 0; dy < b.height / 2 - 2; dy += 2) down.push({ x: mid.x, y: mid.y + dy }, { x: mid.x, y: mid.y - dy });
  const at = (await pointLeavingNoLink(page, mid, down)) ?? mid;
  await page.mouse.dblclick(at.x, at.y);
}

async function box(page, selector) {
  return page.$eval(selector, (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left + window.scrollX, y: r.top + window.scrollY, w: r.width, h: r.height, left: el.style.left };
  });
}

forEachEngine({ width: 1100, height: 800 }, () => {
  test('load: back-references count each anchoring post once and colour post numbers', async () => {
    const p = await open('refs');
    const { page } = p;
    assert.equal(await global(page, 'BMode'), 'NN');
    assert.equal(await page.evaluate(() => Anchor[0]), '0002000300040005');
    assert.equal(await page.evaluate(() => Anchor[2]), '0005', 'post 5 anchors post 3 twice: counted once');
    assert.equal(await page.evaluate(() => Anchor[3] + '/' + Anchor[4]), '0006/0006', 'a range anchors each post');
    assert.equal(await page.evaluate(() => Anchor[19]), '0007', 'a future target is stored');
    assert.equal(await colour(page, 'n1'), RED, '4 anchoring posts');
    assert.equal(await colour(page, 'n2'), PURPLE, '3 anchoring posts');
    assert.equal(await colour(page, 'n3'), PURPLE, '1 anchoring post');
    assert.equal(await colour(page, 'n6'), BLUE, 'no anchoring post');

    // The back-reference tip of post 3 lists post 5 once.
    await hover(page, '#n3');
    const tip = await tipShowing(page, 1, />>3に対するアンカーは1件/);
    assert.match(tip, /二度目/);
    await done(p);
  });

  test('tips: a single anchor, a range, a future anchor and a range past the last post', async () => {
    const p = await open('refs');
    const { page } = p;
    await hover(page, anchor(page, '#bo3', 2));
    let tip = await tipShowing(page, 1, /おはよう/);
    assert.match(tip, /閉じる \| 全部閉じる/);
    // Placed below the mouse, in page coordinates with "px" (BMode "NN").
    const mouse = await page.evaluate(() => [MouseX, MouseY]);
    const b = await box(page, '#tip1');
    assert.match(b.left, /^\d+(\.\d+)?px$/);
    assert.ok(Math.abs(b.y - (mouse[1] + 10)) <= 6, `tip top ${b.y} vs mouse ${mouse[1]}`);
    assert.ok(b.w > 0 && b.h > 0, 'tip is shown');

    await closeTips(page);
    await hover(page, anchor(page, '#bo6', '4-5'));
    tip = await tipShowing(page, 1, /二度目/);
    assert.equal(await page.locator('#tip1 a.no').count(), 2, 'posts 4 and 5');
    assert.equal(await global(page, 'TipNo'), 1, 'from the body the tip replaces tip 1');

    assert.match(tip, /投函日：2009/);
    assert.doesNotMatch(tip, /投函日： 投函日：/, 'the date keeps one label');
    await closeTips(page);
    await hover(page, anchor(page, '#bo7', 20));
    await tipShowing(page, 1, />>20は未来安価：参照できません/);

    await closeTips(page);
    await hover(page, anchor(page, '#bo8', '9-12'));
    await tipShowing(page, 1, /最後のレス[\s\S]*>>11-12は、未来安価/);
    assert.deepEqual(await page.locator('#tip1 a.no').allInnerTexts(), ['9', '10']);
    await done(p);
  });

  test('tips: nesting from inside a tip, 閉じる, 全部閉じる and double-click', async () => {
    const p = await open('refs');
    const { page } = p;
    await hover(page, anchor(page, '#bo3', 2));                      // tip 1: post 2, which anchors 1
    await hover(page, anchor(page, '#tip1', 1));                     // tip 2: post 1
    await tipShowing(page, 2, /スレ立て/);
    assert.match(await tipText(page, 1), /おはよう/, 'the outer tip stays');
    await hover(page, page.locator('#tip2 a.no').first());           // tip 3: who anchors post 1
    await tipShowing(page, 3, />>1に対するアンカーは4件/);
    assert.ok((await page.locator('#tip3 .bo br').count()) >= 1, 'line breaks of a body stay in a tip');
    assert.equal(await global(page, 'TipNo'), 3);
    await page.screenshot({ path: path.join(SCREENS, `viewer-nested-tips-${page.engine}.png`) });

    await click(page, page.locator('#tip3 a.tmenu', { hasText: /^閉じる$/ }));
    await eventually.equal(() => tipText(page, 3), '');
    assert.match(await tipText(page, 2), /スレ立て/);
    assert.equal(await global(page, 'TipNo'), 2);

    await dblclick(page, page.locator('#tip2'));
    await eventually.equal(() => tipText(page, 2), '', 'double-click closes the tip');
    assert.match(await tipText(page, 1), /おはよう/);

    await hover(page, anchor(page, '#tip1', 1));
    await click(page, page.locator('#tip2 a.tmenu', { hasText: '全部閉じる' }));
    for (const k of [1, 2, 3]) await eventually.equal(() => tipText(page, k), '', `tip ${k}`);
    await eventually.equal(() => global(page, 'TipNo'), 0);
    await done(p);
  });

  test('tips: the 20th level is the deepest and a further tip replaces it', async () => {
    const p = await open('big');
    const { page } = p;
    let post = 300;
    await hover(page, anchor(page, '#bo' + post, post - 1));
    post -= 1;
    for (let level = 1; level <= 22; level++) {
      const shown = Math.min(level, 20);
      await eventually.match(() => tipText(page, shown), new RegExp('レス' + post + '(?!\\d)'), `level ${level}`);
      await hover(page, anchor(page, '#tip' + shown, post - 1));
      post -= 1;
    }
    assert.equal(await page.locator('#tip21').count(), 0);
    assert.match(await tipText(page, 20), new RegExp('レス' + post + '(?!\\d)'));
    assert.match(await tipText(page, 19), /レス28[0-9]/);
    assert.ok((await global(page, 'TipNo')) <= 20);

    // The 20th tip's own "閉じる" closes it and leaves the 19th.
    await click(page, page.locator('#tip20 a.tmenu', { hasText: /^閉じる$/ }));
    await eventually.equal(() => tipText(page, 20), '');
    assert.notEqual(await tipText(page, 19), '');
    // ... and the level below can be opened again from the 19th.
    const in19 = await page.locator('#tip19 .bo a').first().getAttribute('href');
    await hover(page, page.locator('#tip19 .bo a').first());
    await eventually.notEqual(() => tipText(page, 20), '', `tip from ${in19}`);
    await done(p);
  });

  test('tips: back-references and all posts of one ID', async () => {
    const p = await open('ids');
    const { page } = p;
    await hover(page, '#ic1');
    await tipShowing(page, 1, /DDDDDDDD の書き込み回数：全6回/);
    assert.equal(await page.locator('#tip1 a.no').count(), 6);
    // From the ID tip, the ID of a listed post opens the next level.
    await hover(page, page.locator('#tip1 a', { hasText: 'ID:' }).first());
    await tipShowing(page, 2, /DDDDDDDD の書き込み回数/);
    await hover(page, '#n2');
    await tipShowing(page, 1, />>2に対するアンカーは1件[\s\S]*トリップさんへ/);
    assert.equal(await tipText(page, 2), '', 'a tip from the body closes the others');
    await done(p);
  });

  test('load: ID colours at 1, 2-5 and 6 or more posts', async () => {
    const p = await open('ids');
    const { page } = p;
    assert.equal(await global(page, 'ID_Count'), 4);
    assert.equal(await colour(page, 'ic2'), BLACK, 'AAAAAAAA posts once');
    assert.equal(await colour(page, 'ic4'), BLUE, 'BBBBBBBB posts twice');
    assert.equal(await colour(page, 'ic3'), BLUE, 'CCCCCCCC posts 5 times');
    assert.equal(await colour(page, 'ic1'), RED, 'DDDDDDDD posts 6 times');
    await done(p);
  });

  test('menus: hiding a post, a name and an ID, with the notice shown once', async () => {
    const p = await open('ids');
    const { page, dialogs } = p;
    const menu = () => page.locator('#imenu a').allInnerTexts();
    await click(page, '#n6');
    await eventually.deepEqual(async () => (await menu()).map(tilde), ['このレスをあぼ～ん', 'この名前であぼ～ん', '閉じる']);
    await click(page, page.locator('#imenu a').first());
    await eventually.equal(() => dialogs.length, 1);
    assert.match(dialogs[0], /^このあぼ[\u301c\uff5e]ん機能は、ブラウザの表示上で行われるものです。\n/);
    await eventually.match(() => text(page, '#name6'), HIDDEN);
    assert.match(await text(page, '#mail6'), HIDDEN);
    assert.match(await text(page, '#id6'), HIDDEN);
    assert.equal(await text(page, '#bo6'), '');
    assert.equal(await colour(page, 'ic6'), BLACK);
    assert.equal(await text(page, '#imenu'), '', 'the menu closes');

    // A name with a trip (markup inside the name) is hidden by its own menu.
    await click(page, '#n2');
    await click(page, page.locator('#imenu a').nth(1));
    await eventually.match(() => text(page, '#name2'), HIDDEN);
    assert.match(await text(page, '#name1'), /名無しさん/);

    await click(page, '#ic1');
    await eventually.deepEqual(menu, ['このIDをあぼーん', '閉じる']);
    await click(page, page.locator('#imenu a').first());
    for (const n of [1, 5, 7, 10, 12, 14]) await eventually.equal(() => text(page, '#bo' + n), '', `post ${n}`);
    assert.notEqual(await text(page, '#bo3'), '');
    assert.equal(dialogs.length, 1, 'the notice is shown once per page');

    // The same ID again: already hidden.
    await click(page, '#ic1');
    await click(page, page.locator('#imenu a').first());
    await eventually.equal(() => dialogs.at(-1), 'あぼーん済み');

    // "閉じる" just closes the menu.
    await click(page, '#n3');
    await click(page, page.locator('#imenu a', { hasText: '閉じる' }));
    await eventually.equal(() => text(page, '#imenu'), '');
    assert.notEqual(await text(page, '#bo3'), '');
    await done(p);
  });

  test('a board without IDs: no ID colours, no ID tally, hiding by number still blanks the post', async () => {
    const p = await open('noid');
    const { page } = p;
    assert.equal(await global(page, 'IDMode'), 0);
    assert.equal(await global(page, 'ID_Count'), 0);
    assert.equal(await page.locator('[id^="ic"]').count(), 0);
    assert.equal(await colour(page, 'n1'), PURPLE, 'post 2 anchors post 1');
    await hover(page, '#n1');
    const tip = await tipShowing(page, 1, /返事2/);
    assert.doesNotMatch(tip, /ID:/);
    await closeTips(page);
    await click(page, '#n2');
    await click(page, page.locator('#imenu a').first());
    await eventually.match(() => text(page, '#name2'), HIDDEN);
    assert.match(await text(page, '#mail2'), HIDDEN);
    assert.equal(await text(page, '#bo2'), '');
    await done(p);
  });

  // The user's edit of a saved page: values written into the abn_ form's inputs.
  function withRules(rules) {
    let html = fs.readFileSync(path.join(PAGES, 'rules', 'index.html'), 'latin1');
    for (const [field, value] of Object.entries(rules)) {
      const empty = `name="${field}" value=""`;
      assert.ok(html.includes(empty), field);
      html = html.replace(empty, `name="${field}" value="${value}"`);
    }
    fs.writeFileSync(path.join(PAGES, 'rules', 'index-user.html'), html, 'latin1');
    return 'index-user.html';
  }

  test('stored rules: names (also the last post), IDs and body words are hidden at load', async () => {
    const plain = await open('rules');
    assert.equal(await colour(plain.page, 'n1'), RED, 'without rules post 1 has 4 anchoring posts');
    await done(plain);

    const p = await open('rules', withRules({ abn1: 'Alice', abn10: 'RULEID01', abn20: 'NGWORD' }));
    const { page, dialogs } = p;
    for (const n of [2, 3, 4, 5, 7]) assert.match(await text(page, '#name' + n), HIDDEN, `post ${n}`);
    for (const n of [1, 6]) assert.doesNotMatch(await text(page, '#name' + n), HIDDEN, `post ${n}`);
    // Hidden posts are not counted as anchoring posts.
    assert.equal(await page.evaluate(() => Anchor[0]), '0006');
    assert.equal(await colour(page, 'n1'), PURPLE);
    assert.equal(dialogs.length, 0, 'stored rules show no notice');
    await done(p);
  });

  test('image viewer and image menu for a saved image', async () => {
    const p = await open('images');
    const { page } = p;
    const link = page.locator('#bo1 a').first();
    await hover(page, link);
    const viewer = page.locator('#ivier img');
    await viewer.waitFor();
    assert.equal(await viewer.getAttribute('src'), 'img/0001_1.bmp');
    assert.equal(await viewer.getAttribute('width'), '300');
    await page.waitForFunction(() => document.querySelector('#ivier img').naturalWidth > 0);
    assert.match(await text(page, '#ivier'), /http:\/\/127\.0\.0\.1:\d+\/img\/pic\.bmp[\s\S]*URLを開く[\s\S]*別窓表示[\s\S]*閉じる/);
    await page.screenshot({ path: path.join(SCREENS, `viewer-image-${page.engine}.png`) });

    // Leaving the link keeps the viewer so that its links can be reached.
    await moveTo(page, 5, 5);
    assert.notEqual(await text(page, '#ivier'), '');
    await click(page, page.locator('#ivier a', { hasText: '閉じる' }));
    await eventually.equal(() => text(page, '#ivier'), '');

    // Click: the menu; "別窓表示" opens the saved file in another window.
    await click(page, link);
    await eventually.deepEqual(() => page.locator('#imenu a').allInnerTexts(), ['URLを開く', '別窓表示', '閉じる']);
    assert.equal(await text(page, '#ivier'), '', 'the menu empties the viewer');
    const [popup] = await Promise.all([page.waitForPopup(), click(page, page.locator('#imenu a', { hasText: '別窓表示' }))]);
    // The new window is complete at its first about:blank already: wait for the file's address.
    await popup.waitForURL(/\/Save\/images\/img\/0001_1\.bmp$/);
    await popup.waitForLoadState();
    await popup.close();
    await page.bringToFront();
    await eventually.equal(() => text(page, '#imenu'), '');

    // Double-click on the viewer closes it.
    await hover(page, link);
    await page.locator('#ivier img').waitFor();
    await dblclick(page, page.locator('#ivier'));
    await eventually.equal(() => text(page, '#ivier'), '');
    await done(p);
  });

  test('short tips over plain links for outcomes 1 to 5', async () => {
    const p = await open('images');
    const { page } = p;
    const cases = [[2, 'URLクリックで別窓表示します'], [3, 'NGファイル注意！'], [4, '画像ダウンロード失敗'],
      [5, '圧縮ファイルダウンロードしました']];
    for (const [post, message] of cases) {
      await hover(page, page.locator(`#bo${post} a`).first());
      await eventually.equal(() => text(page, '#url_t'), message, `post ${post}`);
      const b = await box(page, '#url_t');
      const mouse = await page.evaluate(() => [MouseX, MouseY]);
      assert.ok(Math.abs(b.x - (mouse[0] + 10)) <= 6 && b.w > 0, `beside the mouse: ${b.x} vs ${mouse[0]}`);
      await page.mouse.move(5, 5);
      await eventually.equal(() => text(page, '#url_t'), '', 'leaving the link empties it');
    }
    // Outcome 4 has no link in a converted page; the script still knows its text.
    await page.evaluate(() => url_tip(1, 4));
    assert.equal(await text(page, '#url_t'), 'ダウンロード失敗');
    await page.evaluate(() => url_tip(1, 9));
    assert.equal(await text(page, '#url_t'), 'ダウンロード失敗', 'an unknown type shows nothing new');
    await done(p);
  });

  // Times the load-time call of start(): this listener is added before the body's onLoad and
  // wraps start() before that handler calls it.
  function timeStartAtLoad() {
    window.addEventListener('load', () => {
      const original = window.start;
      window.start = function () {
        const t0 = performance.now();
        original();
        window.startAtLoadMs = performance.now() - t0;
        window.start = original;
      };
    });
  }

  // Opens a page with start() timed at load, by the page's clock and, where the engine counts
  // it (Chromium's DevTools), by the CPU time the page's scripts took up to the end of the load
  // (in the thread's time: a busy machine stretches the clock time, not this). start() is the
  // only script that runs.
  async function openTimed(fixture) {
    let session = null;
    const p = await open(fixture, 'index.html', timeStartAtLoad, async (page) => {
      session = await page.devTools();
      if (session) await session.send('Performance.enable', { timeDomain: 'threadTicks' });
    });
    p.loadScriptCpuMs = null;
    if (session) {
      const { metrics } = await session.send('Performance.getMetrics');
      p.loadScriptCpuMs = metrics.find((m) => m.name === 'ScriptDuration').value * 1000;
      await session.detach();
    }
    return p;
  }

  // Reports (does not assert) the times of start() at load and over `runs` further calls.
  async function reportStart(t, p, label, runs) {
    const ms = await p.page.evaluate((count) => {
      const times = [];
      for (let i = 0; i < count; i++) {
        const t0 = performance.now();
        start();
        times.push(performance.now() - t0);
      }
      return times;
    }, runs);
    const atLoad = await p.page.evaluate(() => window.startAtLoadMs);
    assert.equal(typeof atLoad, 'number', 'start() ran at load');
    const sorted = [...ms].sort((a, b) => a - b);
    const lines = [
      `start() at load of the ${label} page in ${p.page.engine}: ${atLoad.toFixed(1)} ms by the clock` +
        (p.loadScriptCpuMs === null ? '' : `, ${p.loadScriptCpuMs.toFixed(1)} ms of script CPU time for the whole load`),
      `start() again on the ${label} page in ${p.page.engine}: median ${sorted[runs >> 1].toFixed(1)} ms, ` +
        `min ${sorted[0].toFixed(1)} ms, max ${sorted[runs - 1].toFixed(1)} ms by the clock`];
    for (const line of lines) {
      t.diagnostic(line);
      console.log('# ' + line);
    }
  }

  test('a 1000-post page: future anchor, range past the end, and the time start() takes', async (t) => {
    const p = await openTimed('big');
    const { page } = p;
    await hover(page, anchor(page, '#bo500', 2000));
    await tipShowing(page, 1, />>2000は未来安価：参照できません/);
    assert.equal(await page.evaluate(() => Anchor.join('').indexOf('0500') >= 0 && Anchor[1999] === undefined), true);
    await closeTips(page);
    await hover(page, anchor(page, '#bo600', '998-1005'));
    await tipShowing(page, 1, />>1001-1005は、未来安価/);
    assert.deepEqual(await page.locator('#tip1 a.no').allInnerTexts(), ['998', '999', '1000']);
    assert.equal(await colour(page, 'n1'), RED);
    assert.equal(await colour(page, 'n1000'), PURPLE, 'post 1000 is anchored by the range of post 600');

    // A click on a reference jumps to the post it names.
    await closeTips(page);
    await click(page, anchor(page, '#bo500', 499));
    await page.waitForFunction(() => location.hash === '#r499');
    const top = await until(() => page.$eval('#n499', (el) => el.getBoundingClientRect().top), (v) => v >= -5 && v < 60);
    assert.ok(top >= -5 && top < 60, `post 499 is at the top of the window after the jump (top ${top})`);
    await closeTips(page);

    await reportStart(t, p, '1000-post', 7);
    assert.equal(await colour(page, 'n1'), RED, 'running start() again changes nothing');
    await done(p);
  });

  test('a page of more than 1001 posts: a range reaching past post 1001 counts up to it', async () => {
    const p = await open('over1001');
    const { page } = p;
    // Post 998 anchors 999-1003 and post 1000 anchors 999: back-references are kept for posts
    // 1 to 1001 only.
    assert.deepEqual(await page.evaluate(() => [Anchor[998], Anchor[999], Anchor[1000], Anchor.length]),
      ['09981000', '0998', '0998', 1001]);
    // The rest of start() ran: post numbers coloured, IDs tallied and coloured.
    assert.equal(await colour(page, 'n1'), RED);
    assert.equal(await colour(page, 'n999'), PURPLE);
    assert.equal(await global(page, 'ID_Count'), 150);
    assert.equal(await colour(page, 'ic1'), RED, 'an ID of 6 or more posts');
    await hover(page, anchor(page, '#bo998', '999-1003'));
    await tipShowing(page, 1, /レス999[\s\S]*レス1000/);
    await done(p);
  });

  test('a 10000-post page: start() at load, and the time it takes', async (t) => {
    const p = await openTimed('huge');
    const { page } = p;
    assert.equal(await colour(page, 'n1'), RED);
    assert.equal(await colour(page, 'n999'), PURPLE, 'post 1000 anchors post 999');
    assert.equal(await colour(page, 'n10000'), BLUE);
    assert.equal(await global(page, 'ID_Count'), 150);
    // Every post anchor is renamed to its reference's target, up to the last post.
    assert.deepEqual(await page.evaluate(() => [document.getElementsByName('r10000').length,
      document.getElementsByName('#r10000').length, document.getElementsByName('r1').length]), [1, 0, 1]);
    await reportStart(t, p, '10000-post', 3);
    await done(p);
  });

  test('tips: closing a lower tip also closes the 20th, which is open while the level is held at 19', async () => {
    const p = await open('big');
    const { page } = p;
    let post = 300;
    await hover(page, anchor(page, '#bo' + post, post - 1));
    for (let level = 1; level < 20; level++) {
      post -= 1;
      await hover(page, anchor(page, '#tip' + level, post - 1));
    }
    await eventually.notEqual(() => tipText(page, 20), '');
    await eventually.equal(() => global(page, 'TipNo'), 19, 'a mouse move holds the level under the cap');

    // A double-click on the 19th tip, as on its own "閉じる".
    await dblclick(page, page.locator('#tip19'));
    await eventually.equal(() => tipText(page, 19), '');
    assert.equal(await tipText(page, 20), '', 'no tip is left above the closed one');
    assert.equal(await global(page, 'TipNo'), 18);
    assert.notEqual(await tipText(page, 18), '');
    await done(p);
  });

  // A page converted from a dat full of hostile markup (scripts, event handlers, script
  // addresses, frames, tags left open; in names, mails, IDs, bodies and the title). It runs
  // nothing: no dialog, no script error, no title change, no request beyond the saved files and
  // no new window, neither at load nor in the pop-ups that copy its posts.
  test('a page re-synced after the server removed a post: pop-ups and ID tally follow the server', async () => {
    const p = await open('resync');
    const { page } = p;
    assert.equal(await global(page, 'Max_Res'), 5);
    // >>3 of the server's post 6 (now 5) is the server's post 3, not the removed one.
    await hover(page, anchor(page, '#bo5', 3));
    const tip = await tipShowing(page, 1, /残ったレス/);
    assert.doesNotMatch(tip, /消されたレス/);
    await closeTips(page);
    // The removed post shares an ID with post 2 and is not counted with it.
    await hover(page, '#ic2');
    await tipShowing(page, 1, /RsyShare の書き込み回数：全1回/);
    // Post 2 is anchored by one post, the server's post 4.
    assert.equal(await page.evaluate(() => Anchor[1]), '0004');
    assert.equal(await page.locator('.gone').count(), 1, 'the removed post is on the page');
    await done(p);
  });

  test('hostile markup from the server stays text, also in pop-ups', async () => {
    let outside = null;
    const p = await open('hostile', 'index.html', null, async (page) => { outside = page.watchOutside(); });
    const { page, dialogs } = p;
    const title = '危ないスレ<script>t()</script>';
    const quiet = async (when) => {
      assert.deepEqual(dialogs, [], `no dialog ${when}`);
      assert.equal(await page.title(), title, `title unchanged ${when}`);
    };
    await quiet('at load');
    assert.match(await text(page, '#bo1'), /<script>document\.title="pwned"<\/script>/, 'the script is shown as text');
    assert.equal(await text(page, '#name1'), '名無し<script>n()</script>');
    assert.equal(await text(page, '#id1'), '<svg/onload=alert(20)>');
    const live = 'script, style, svg, iframe, object, form, input, link, base, meta';
    const fields = [1, 2].flatMap((k) => ['bo', 'name', 'mail', 'date', 'id'].map((f) => `#${f}${k}`)).join(',');
    assert.equal(await page.locator(`:is(${fields}) :is(${live})`).count(), 0, 'no live element of those kinds in the posts');
    // Pop-ups: the reference in post 2 shows post 1, post 1's number lists post 2, and the ID
    // lists both.
    await hover(page, anchor(page, '#bo2', '1'));
    await tipShowing(page, 1, /<script>document\.title="pwned"<\/script>/);
    assert.equal(await page.locator(`#tip1 :is(${live})`).count(), 0, 'no live element in the copy of post 1');
    await quiet('after the reference pop-up');
    await closeTips(page);
    await hover(page, '#n1');
    await tipShowing(page, 1, />>1に対するアンカーは1件/);
    await quiet('after the back-reference pop-up');
    await closeTips(page);
    await hover(page, '#ic1');
    await tipShowing(page, 1, /の書き込み回数：全2回/);
    assert.equal(await page.locator(`#tip1 :is(${live}, img[onerror])`).count(), 0, 'no live element in the ID\'s posts');
    await quiet('after the ID pop-up');
    await closeTips(page);
    // The post and ID menus, built from the name's and the ID's markup.
    for (const target of ['#n1', '#ic1']) {
      await click(page, target);
      await eventually.equal(() => page.locator('#imenu a', { hasText: '閉じる' }).count(), 1, `menu of ${target}`);
      await quiet(`with the menu of ${target} open`);
      await click(page, page.locator('#imenu a', { hasText: '閉じる' }));
      await eventually.equal(() => page.locator('#imenu a').count(), 0, `menu of ${target} closed`);
    }
    // The links of the body that survived take the mouse without running anything.
    await hover(page, page.locator('#bo1 a', { hasText: 'over' }));
    await quiet('over a body link');
    assert.deepEqual(outside.requests, [], 'no request beyond the saved files');
    assert.deepEqual(outside.windows, [], 'no new window');
    // The dat's lone Shift_JIS lead byte before a tag stays in the page as the server sent it;
    // Firefox reports the byte it cannot decode in the console, which is no script error.
    await done(p, /^Error: The byte stream was erroneous according to the character encoding that was declared\./);
  });

  // Addresses inside the BBS's own tags (see the fixture "addresses"), which link-making once
  // turned into attributes of those tags. Nothing runs at load, on hover or on click; no post
  // body, nor its copy in a pop-up, carries an attribute that the server's text made; hovering
  // the links asks nothing of the network.
  test('addresses inside kept tags run nothing at load, on hover or on click', async () => {
    let outside = null;
    const p = await open('addresses', 'index.html', null, async (page) => { outside = page.watchOutside(); });
    const { page, dialogs } = p;
    // The kept pictures point where nothing answers: their loads end in errors, the moment an
    // injected onerror would run.
    await page.waitForFunction(() => Array.from(document.querySelectorAll('div.bo img')).every((i) => i.complete));
    assert.deepEqual(dialogs, [], 'no dialog at load');
    // Attributes in post bodies and their copies: the BBS's and the viewer's own only.
    const foreign = () => page.evaluate(() => {
      const own = /^javascript:(g_res|no_menu|w_res|ID_menu|s_res|url_tip|i_vier|ivclose|i_menu)\(/;
      const allowed = ['href', 'target', 'src', 'color', 'size', 'class', 'id', 'name'];
      const found = [];
      for (const el of document.querySelectorAll('div.bo *')) {
        for (const a of el.attributes) {
          const bad = a.name.startsWith('on') ? !own.test(a.value) : !allowed.includes(a.name);
          if (bad) found.push(`${el.tagName} ${a.name}="${a.value}"`);
        }
      }
      return found;
    });
    assert.deepEqual(await foreign(), [], 'no attribute of the server\'s making in the posts');
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true, 'nothing took the focus');

    // Every link of the vectors' posts (the last post's anchor opens a pop-up: below).
    const links = page.locator('div.bo:not(#bo13) a');
    const count = await links.count();
    assert.equal(count, 10, 'the kept links and the one made of the address in the text');
    outside.requests.length = 0;
    for (let i = 0; i < count; i++) {
      await hover(page, links.nth(i));
      assert.deepEqual(dialogs, [], `no dialog over link ${i}`);
    }
    assert.deepEqual(outside.requests, [], 'no request on hover');
    // A click would leave the page for the link's address: the page's own capture listener
    // keeps it (the link's own handlers still run).
    await page.evaluate(() => window.addEventListener('click', (e) => e.preventDefault(), true));
    for (let i = 0; i < count; i++) {
      await click(page, links.nth(i));
      assert.deepEqual(dialogs, [], `no dialog after a click on link ${i}`);
    }
    assert.deepEqual(outside.windows, [], 'no new window');

    // The pop-up that copies the vectors' posts.
    await hover(page, anchor(page, '#bo13', '1-12'));
    await tipShowing(page, 1, /cover/);
    assert.deepEqual(await foreign(), [], 'no attribute of the server\'s making in the copies');
    assert.deepEqual(dialogs, [], 'no dialog with the copies shown');
    await done(p, /ERR_CONNECTION_REFUSED|Failed to load resource|127\.0\.0\.1:8/);
  });
});
