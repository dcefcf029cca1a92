// The catalogue of the archive (Save/index.html) in a real browser, with real clicks and
// typing. The folder under PIO_CATALOGUE was written by the program (see run.sh): pages in
// every state, pictures, a hostile title, a thread titled "index.html" and a folder of the
// user's own that must not be listed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { forEachEngine, browser } from './engines.mjs';

const SAVE = process.env.PIO_CATALOGUE;
const SCREENS = process.env.PIO_SCREENS || fs.mkdtempSync(path.join(os.tmpdir(), 'pio-screens-'));
assert.ok(SAVE && fs.existsSync(path.join(SAVE, 'index.html')), 'PIO_CATALOGUE must name a Save folder with its catalogue');
const URL_OF_CATALOGUE = pathToFileURL(path.join(SAVE, 'index.html')).href;

// Opens the catalogue, watching for script errors and for any request that leaves the disk.
async function open(viewport = null) {
  const page = await browser().newPage();
  if (viewport) await page.setViewportSize(viewport);
  const errors = [];
  const requests = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('dialog', async (d) => { errors.push('dialog: ' + d.message()); await d.dismiss(); });
  page.on('request', (r) => { if (!r.url().startsWith('file:')) requests.push(r.url()); });
  await page.goto(URL_OF_CATALOGUE);
  await page.waitForFunction(() => document.getElementById('count').textContent !== '');
  return { page, errors, requests };
}

async function done({ page, errors, requests }) {
  await page.close();
  assert.deepEqual(errors, [], 'uncaught script errors or dialogs');
  assert.deepEqual(requests, [], 'the catalogue fetched something from the network');
}

// What the visible rows show, top to bottom.
const visibleRows = (page) => page.$$eval('#rows tr[data-state]', (rows) => rows.filter((r) => !r.hidden).map((r) => ({
  title: r.querySelector('.title').textContent,
  board: r.querySelector('.board').textContent,
  state: r.getAttribute('data-state'),
  res: Number(r.getAttribute('data-res')),
  time: Number(r.getAttribute('data-time')),
})));
// The catalogue of a followed series (three parts and a thread of no series).
const SERIES = process.env.PIO_SERIES_CATALOGUE;
assert.ok(SERIES && fs.existsSync(path.join(SERIES, 'index.html')), 'PIO_SERIES_CATALOGUE must name a Save folder with its catalogue');
const titles = async (page) => (await visibleRows(page)).map((r) => r.title);
const collator = new Intl.Collator('ja', { numeric: true });

forEachEngine({ width: 1280, height: 900 }, () => {
  test('lists every program-written thread, newest first, with totals', async () => {
    const s = await open();
    const { page } = s;
    const rows = await visibleRows(page);
    assert.equal(rows.length, 8);
    assert.ok(!rows.some((r) => r.title === 'my notes'), 'a folder the program did not write is not listed');
    const times = rows.map((r) => r.time);
    assert.deepEqual(times, [...times].sort((a, b) => b - a), 'newest first by default');
    assert.equal(await page.getAttribute('th[data-key="time"]', 'aria-sort'), 'descending');
    const count = (state) => rows.filter((r) => r.state === state).length;
    assert.equal(await page.textContent('#n-live'), String(count('live')));
    assert.equal(await page.textContent('#n-fallen'), String(count('fallen')));
    assert.equal(await page.textContent('#n-skipped'), String(count('skipped')));
    assert.equal(await page.textContent('#n-all'), '8');
    assert.match(await page.textContent('#n-bytes'), /^\d+(\.\d)? (B|KB|MB)$/);
    // The hostile title is shown as text, not markup.
    assert.ok(rows.some((r) => r.title === '<b>太字</b> & "引用" <script>alert(1)</script>'));
    assert.ok(rows.some((r) => r.board === '<i>vip</i>'));
    assert.equal(await page.locator('#rows .title b, #rows .title script, #rows .board i').count(), 0);
    // Entities in a title read as what they stand for.
    assert.ok(rows.some((r) => r.title === '画像まとめ & 壁紙'));
    await done(s);
  });

  test('clicking a column sorts by it, a second click reverses', async () => {
    const s = await open();
    const { page } = s;
    await page.click('th[data-key="res"] button');
    let res = (await visibleRows(page)).map((r) => r.res);
    assert.deepEqual(res, [...res].sort((a, b) => b - a), 'most posts first');
    assert.equal(await page.getAttribute('th[data-key="res"]', 'aria-sort'), 'descending');
    assert.equal(await page.getAttribute('th[data-key="time"]', 'aria-sort'), null);
    await page.click('th[data-key="res"] button');
    res = (await visibleRows(page)).map((r) => r.res);
    assert.deepEqual(res, [...res].sort((a, b) => a - b), 'fewest posts first');

    await page.click('th[data-key="title"] button');
    const t = await titles(page);
    assert.deepEqual(t, [...t].sort(collator.compare), 'titles in order');
    await page.click('th[data-key="rank"] button');
    const states = (await visibleRows(page)).map((r) => r.state);
    const rank = { live: 0, fallen: 1, skipped: 2 };
    assert.deepEqual(states, [...states].sort((a, b) => rank[a] - rank[b]), 'live, fallen, skipped');
    await page.click('th[data-key="board"] button');
    const boards = (await visibleRows(page)).map((r) => r.board);
    assert.deepEqual(boards, [...boards].sort(collator.compare));
    await done(s);
  });

  test('the filter box narrows by title or board as one types', async () => {
    const s = await open();
    const { page } = s;
    await page.click('#q');
    await page.keyboard.type('したスレ');
    assert.deepEqual(new Set(await titles(page)), new Set(['dat落ちしたスレ', 'スキップしたスレ']));
    assert.equal(await page.textContent('#count'), '2 / 8 件');
    await page.fill('#q', '');
    await page.keyboard.type('ニュース');  // a board name: three threads of that board
    assert.equal((await visibleRows(page)).filter((r) => r.board === 'ニュース速報').length, 3);
    assert.equal((await titles(page)).length, 3);
    await page.fill('#q', '');
    await page.keyboard.type('mog');  // a board name
    assert.deepEqual(await titles(page), ['dat落ちしたスレ']);
    await page.fill('#q', '');
    await page.keyboard.type('ascii');  // letters match whatever their case
    assert.deepEqual(await titles(page), ['Ascii thread']);
    await page.fill('#q', '');
    await page.keyboard.type('nothing like this');
    assert.deepEqual(await titles(page), []);
    assert.equal(await page.isVisible('#none'), true);
    await page.fill('#q', '');
    await page.keyboard.press('Backspace');
    assert.equal((await titles(page)).length, 8);
    assert.equal(await page.isVisible('#none'), false);
    await done(s);
  });

  test('the state filter shows one state, together with the filter box', async () => {
    const s = await open();
    const { page } = s;
    for (const state of ['live', 'fallen', 'skipped']) {
      await page.selectOption('#state', state);
      const rows = await visibleRows(page);
      assert.ok(rows.length > 0, state);
      assert.ok(rows.every((r) => r.state === state), state);
      assert.equal(await page.textContent('#n-' + state), String(rows.length));
    }
    await page.selectOption('#state', 'fallen');
    await page.fill('#q', 'index');
    assert.deepEqual(await titles(page), ['index.html']);
    await page.selectOption('#state', '');
    assert.equal((await titles(page)).length, 1);
    await done(s);
  });

  test('keyboard alone reaches the filter, the state filter, every column and every link', async () => {
    const s = await open();
    const { page } = s;
    const wanted = ['#q', '#state', 'th:title', 'th:rank', 'th:res', 'th:board', 'th:time', 'th:pics', 'th:arcs', 'th:size'];
    const reached = [];
    const links = () => new Set(reached.filter((r) => r.startsWith('a:'))).size;
    // Tabs until everything was reached (at most 40), so that the focus never leaves the page:
    // Firefox then keeps it in its own window, where no key reaches the page any more.
    for (let i = 0; i < 40 && !(wanted.every((w) => reached.includes(w)) && links() === 8); i++) {
      await page.keyboard.press('Tab');
      reached.push(await page.evaluate(() => {
        const el = document.activeElement;
        if (!el || el === document.body) return '';
        if (el.id) return '#' + el.id;
        if (el.closest('th')) return 'th:' + el.closest('th').getAttribute('data-key');
        return el.tagName === 'A' ? 'a:' + el.textContent : el.tagName;
      }));
    }
    for (const want of wanted) assert.ok(reached.includes(want), want + ' is reached by Tab');
    assert.equal(links(), 8, 'every title link is reached');
    // Enter on a focused column sorts by it.
    await page.focus('th[data-key="res"] button');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('th[data-key="res"]').hasAttribute('aria-sort'));
    assert.equal(await page.getAttribute('th[data-key="res"]', 'aria-sort'), 'descending');
    await done(s);
  });

  test('every link opens an existing thread page written by the program', async () => {
    const s = await open();
    const { page } = s;
    const links = await page.$$eval('#rows .title a', (as) => as.map((a) => ({ href: a.href, text: a.textContent })));
    assert.equal(links.length, 8);
    for (const link of links) {
      const thread = await browser().newPage();
      await thread.goto(link.href);
      assert.equal(await thread.locator('form[name="maxres_"]').count(), 1, link.href);
      await thread.close();
    }
    // A real click on a title opens its page.
    await page.locator('#rows .title a').first().click();
    await page.waitForURL((url) => url !== URL_OF_CATALOGUE && url.endsWith('/index.html'));
    await page.waitForLoadState();
    assert.equal(await page.locator('form[name="maxres_"]').count(), 1);
    await done(s);
  });

  test('thumbnails load from the saved pictures, lazily', async () => {
    const s = await open();
    const { page } = s;
    const imgs = page.locator('#rows .thumb img');
    assert.equal(await imgs.count(), 5);
    assert.equal(await page.$$eval('#rows .thumb img', (l) => l.every((i) => i.loading === 'lazy')), true);
    for (let i = 0; i < 5; i++) {
      await imgs.nth(i).scrollIntoViewIfNeeded();
      await page.waitForFunction((k) => {
        const img = document.querySelectorAll('#rows .thumb img')[k];
        return img.complete && img.naturalWidth > 0;
      }, i, { timeout: 20000 });
    }
    await done(s);
  });

  test('screenshots at desktop and phone widths; the phone layout fits its width', async () => {
    fs.mkdirSync(SCREENS, { recursive: true });
    const desktop = await open({ width: 1280, height: 900 });
    await desktop.page.screenshot({ path: path.join(SCREENS, `catalogue-desktop-${desktop.page.engine}.png`), fullPage: true });
    await done(desktop);

    const phone = await open({ width: 390, height: 844 });
    const { page } = phone;
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(width <= 390, `no sideways scrolling on a phone (page is ${width}px wide)`);
    // The sort buttons and the filters stay usable there.
    await page.click('th[data-key="res"] button');
    assert.equal(await page.getAttribute('th[data-key="res"]', 'aria-sort'), 'descending');
    await page.click('th[data-key="time"] button');
    await page.screenshot({ path: path.join(SCREENS, `catalogue-phone-${page.engine}.png`), fullPage: true });
    await done(phone);
  });
  test('each part of a series links to the parts before and after it, and the links open them', async () => {
    const page = await browser().newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(pathToFileURL(path.join(SERIES, 'index.html')).href);
    await page.waitForFunction(() => document.getElementById('count').textContent !== '');
    const links = await page.$$eval('#rows tr[data-state]', (rows) => Object.fromEntries(rows.map((r) => [
      r.querySelector('.title > a').textContent,
      Array.from(r.querySelectorAll('.series a')).map((a) => [a.rel, decodeURIComponent(a.getAttribute('href'))]),
    ])));
    assert.deepEqual(links, {
      'ピオ観察スレ Part1': [['next', 'ピオ観察スレ Part2/index.html']],
      'ピオ観察スレ Part2': [['prev', 'ピオ観察スレ Part1/index.html'], ['next', 'ピオ観察スレ Part3/index.html']],
      'ピオ観察スレ Part3': [['prev', 'ピオ観察スレ Part2/index.html']],
      '関係ない雑談スレ': [],
    });
    // The filter box still matches the title alone, not the links' words.
    await page.fill('#q', '次スレ');
    assert.deepEqual(await titles(page), []);
    await page.fill('#q', '');
    // A real click on Part 2's link to the next part opens Part 3's page.
    const toPart3 = `${encodeURIComponent('ピオ観察スレ Part3')}/index.html`;
    await page.locator(`#rows .series a.next[href="${toPart3}"]`).click();
    await page.waitForURL((url) => decodeURIComponent(url).endsWith('ピオ観察スレ Part3/index.html'));
    await page.waitForLoadState();
    assert.equal(await page.locator('form[name="maxres_"]').count(), 1);
    await page.close();
    assert.deepEqual(errors, []);
  });
});
