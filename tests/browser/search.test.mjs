// A search's results page (Save/search.html) in a real browser: its link opens the saved page
// at the post it found, scrolled to it. The folder under PIO_SEARCH was written by the program
// (see run.sh): a 200-post page whose post 150 holds the word searched for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { forEachEngine, browser } from './engines.mjs';

const SAVE = process.env.PIO_SEARCH;
assert.ok(SAVE && fs.existsSync(path.join(SAVE, 'search.html')), 'PIO_SEARCH must name a Save folder with search.html');

forEachEngine({ width: 1280, height: 900 }, () => {
  test('the hit links to its post, and the page opens scrolled to it', async () => {
    const page = await browser().newPage();
    const requests = [];
    page.on('request', (r) => { if (!r.url().startsWith('file:')) requests.push(r.url()); });
    await page.goto(pathToFileURL(path.join(SAVE, 'search.html')).href);
    const hits = await page.$$eval('ol li a', (links) => links.map((a) => ({ text: a.textContent, href: a.href })));
    assert.equal(hits.length, 1);
    assert.match(hits[0].text, /長いスレ >>150/);
    assert.equal(await page.$eval('mark', (m) => m.textContent), '目印');
    await page.goto(hits[0].href);
    const where = await page.evaluate(() => ({
      hash: decodeURIComponent(location.hash),
      file: decodeURIComponent(location.pathname).split('/').slice(-2).join('/'),
      top: document.getElementsByName('r150')[0].getBoundingClientRect().top,
      first: document.getElementsByName('r1')[0].getBoundingClientRect().top,
    }));
    assert.equal(where.hash, '##r150');
    assert.equal(where.file, '長いスレ #1 100%/index.html');
    // Scrolled to the post: it is at the top of the view, the first post far above it.
    assert.ok(Math.abs(where.top) < 50, `post 150 at ${where.top}`);
    assert.ok(where.first < -1000, `post 1 at ${where.first}`);
    await page.close();
    assert.deepEqual(requests, []);
  });
});
