// The browser engines of the suite: Debian's Chromium (DevTools protocol) and Debian's
// Firefox ESR (WebDriver BiDi), both driven through puppeteer-core, which downloads nothing.
// A test file registers its tests once inside forEachEngine(); they then run in every engine,
// each against its own fresh profile. Pages are wrapped in the small Playwright-like surface
// the tests use (locators that wait for their element, fill, selectOption, ...), so one test
// body serves both engines.
import { describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// PIO_ENGINES="chromium" (or "firefox") runs one engine only, e.g. while iterating.
export const ENGINES = (process.env.PIO_ENGINES || 'chromium,firefox').split(',').map((e) => e.trim()).filter(Boolean);

// How long a locator waits for its element, as Playwright's actions do.
const WAIT_MS = 30000;

async function poll(read, what, ms = WAIT_MS) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await read();
    if (value) return value;
    if (Date.now() >= end) throw new Error(`timed out after ${ms} ms waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

async function launchEngine(engine, viewport, profile) {
  const common = { headless: true, userDataDir: profile, defaultViewport: viewport, protocolTimeout: 180000 };
  if (engine === 'firefox') {
    return puppeteer.launch({
      ...common,
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: process.env.PIO_FIREFOX || '/usr/bin/firefox-esr',
      extraPrefsFirefox: { 'app.update.enabled': false, 'browser.shell.checkDefaultBrowser': false },
    });
  }
  if (engine === 'chromium') {
    return puppeteer.launch({
      ...common,
      browser: 'chrome',
      executablePath: process.env.PIO_CHROMIUM || '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--no-first-run'],
    });
  }
  throw new Error(`unknown browser engine "${engine}"`);
}

// Elements matching a CSS selector, narrowed to those whose text holds `hasText` (a string,
// matched without regard to case, or a RegExp), then to the index-th one when given.
class Locator {
  constructor(page, selector, { hasText = null, index = null } = {}) {
    this.page = page;
    this.selector = selector;
    this.hasText = hasText;
    this.index = index;
  }

  first() { return this.nth(0); }
  nth(index) { return new Locator(this.page, this.selector, { hasText: this.hasText, index }); }

  // Runs fn(elements) in the page with the matching elements.
  matching(fn, arg) {
    const text = this.hasText instanceof RegExp
      ? { source: this.hasText.source, flags: this.hasText.flags }
      : this.hasText === null ? null : { plain: String(this.hasText).toLowerCase() };
    return this.page.raw.evaluate((selector, text, index, body, arg) => {
      let all = Array.from(document.querySelectorAll(selector));
      if (text) {
        const content = (el) => el.textContent.replace(/\s+/g, ' ').trim();
        const re = text.plain === undefined ? new RegExp(text.source, text.flags) : null;
        all = all.filter((el) => (re ? re.test(content(el)) : content(el).toLowerCase().includes(text.plain)));
      }
      if (index !== null) all = index < all.length ? [all[index]] : [];
      return (0, eval)('(' + body + ')')(all, arg);
    }, this.selector, text, this.index, fn.toString(), arg);
  }

  count() { return this.matching((all) => all.length); }
  allInnerTexts() { return this.matching((all) => all.map((el) => el.innerText)); }

  // fn(element, arg) in the page, on the first matching element once there is one.
  async onElement(fn, arg) {
    await poll(() => this.matching((all) => all.length > 0), `${this.selector} to be attached`);
    return this.matching((all, a) => (0, eval)('(' + a.body + ')')(all[0], a.arg), { body: fn.toString(), arg });
  }

  innerText() { return this.onElement((el) => el.innerText); }
  textContent() { return this.onElement((el) => el.textContent); }
  getAttribute(name) { return this.onElement((el, n) => el.getAttribute(n), name); }

  boundingBox() {
    return this.onElement((el) => {
      const r = el.getBoundingClientRect();
      return r.width === 0 && r.height === 0 ? null : { x: r.left, y: r.top, width: r.width, height: r.height };
    });
  }

  scrollIntoViewIfNeeded() {
    return this.onElement((el) => {
      const r = el.getBoundingClientRect();
      const inside = r.top >= 0 && r.left >= 0 && r.bottom <= window.innerHeight && r.right <= window.innerWidth;
      if (!inside) el.scrollIntoView({ block: 'center', inline: 'center' });
      return true;
    });
  }

  isVisible() {
    return this.matching((all) => {
      const el = all[0];
      if (!el) return false;
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden';
    });
  }

  // Waits until an element matches and is shown.
  waitFor() { return poll(() => this.isVisible(), `${this.selector} to be visible`); }

  async click() {
    await this.waitFor();
    await this.scrollIntoViewIfNeeded();
    const b = await this.boundingBox();
    await this.page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
  }

  async focus() { await this.onElement((el) => { el.focus(); return true; }); }

  // Sets the value as typing it would, with the events a user's edit fires.
  async fill(value) {
    await this.onElement((el, v) => {
      el.focus();
      el.value = v;
      el.dispatchEvent(new Event('input', { bubbles: true }));
      el.dispatchEvent(new Event('change', { bubbles: true }));
      return true;
    }, value);
  }

  async selectOption(value) {
    await this.onElement((el, v) => {
      el.value = v;
      el.dispatchEvent(new Event('input', { bubbles: true }));
      el.dispatchEvent(new Event('change', { bubbles: true }));
      return true;
    }, value);
  }
}

// One tab of an engine, with the part of Playwright's page the tests use.
class Page {
  constructor(session, raw) {
    this.session = session;
    this.raw = raw;
    this.keyboard = raw.keyboard;
    this.mouse = {
      move: (x, y, options) => raw.mouse.move(x, y, options),
      click: (x, y) => raw.mouse.click(x, y),
      dblclick: (x, y) => raw.mouse.click(x, y, { count: 2 }),
    };
  }

  get engine() { return this.session.engine; }
  on(event, handler) {
    // Both engines report an uncaught error as 'pageerror'; the tests read it as text.
    this.raw.on(event, handler);
    return this;
  }

  locator(selector, options) { return new Locator(this, selector, options); }
  setDefaultNavigationTimeout(ms) { this.raw.setDefaultNavigationTimeout(ms); }
  addInitScript(fn) { return this.raw.evaluateOnNewDocument(fn); }
  goto(url) { return this.raw.goto(url); }
  url() { return this.raw.url(); }
  title() { return this.raw.title(); }
  close() { return this.raw.close(); }
  bringToFront() { return this.raw.bringToFront(); }
  setViewportSize(viewport) { return this.raw.setViewport(viewport); }
  screenshot(options) { return this.raw.screenshot(options); }
  evaluate(fn, arg) { return this.raw.evaluate(fn, arg); }
  waitForFunction(fn, arg, options = {}) { return this.raw.waitForFunction(fn, { timeout: WAIT_MS, ...options }, arg); }
  $eval(selector, fn, arg) { return this.raw.$eval(selector, fn, arg); }
  $$eval(selector, fn, arg) { return this.raw.$$eval(selector, fn, arg); }

  textContent(selector) { return this.locator(selector).first().textContent(); }
  getAttribute(selector, name) { return this.locator(selector).first().getAttribute(name); }
  isVisible(selector) { return this.locator(selector).first().isVisible(); }
  click(selector) { return this.locator(selector).first().click(); }
  focus(selector) { return this.locator(selector).first().focus(); }
  fill(selector, value) { return this.locator(selector).first().fill(value); }
  selectOption(selector, value) { return this.locator(selector).first().selectOption(value); }

  // Waits until the page's URL matches `want`, a RegExp or a test of the URL.
  async waitForURL(want) {
    const holds = want instanceof RegExp ? (url) => want.test(url) : want;
    await poll(() => holds(this.raw.url()), `a URL matching ${want}`);
  }
  async waitForLoadState() { await poll(() => this.raw.evaluate(() => document.readyState === 'complete'), 'the load'); }

  // The window the page opens next (window.open, a link to a new window).
  async waitForPopup() {
    const raw = await new Promise((resolve) => this.raw.once('popup', resolve));
    return new Page(this.session, raw);
  }

  // Records, from now on, what the page reaches outside itself: the URL of every request whose
  // scheme is not one of `local` (frames and pop-ups of the page included) and of every window
  // it opens. Call it before the page loads to see the load as well.
  watchOutside(local = ['file:', 'data:']) {
    const seen = { requests: [], windows: [] };
    this.raw.on('request', (r) => {
      if (!local.some((scheme) => r.url().startsWith(scheme))) seen.requests.push(r.url());
    });
    this.raw.on('popup', (w) => seen.windows.push(w ? w.url() : '(a window)'));
    return seen;
  }

  // The DevTools session of this page; null in an engine without one.
  async devTools() { return this.session.engine === 'chromium' ? this.raw.createCDPSession() : null; }
}

class Session {
  constructor(engine, browser, profile) {
    this.engine = engine;
    this.browser = browser;
    this.profile = profile;
  }
  async newPage() { return new Page(this, await this.browser.newPage()); }
  async close() {
    try {
      await this.browser.close();
    } finally {
      fs.rmSync(this.profile, { recursive: true, force: true });
    }
  }
}

let current = null;

// The engine session of the tests running now.
export function browser() {
  assert.ok(current, 'no browser is running: register the tests inside forEachEngine()');
  return current;
}

// Registers the tests of `body` once per engine, in a suite named after it, with one browser
// (window size `viewport`) started before them and closed after them.
export function forEachEngine(viewport, body) {
  for (const engine of ENGINES) {
    describe(engine, () => {
      let session = null;
      before(async () => {
        const profile = fs.mkdtempSync(path.join(os.tmpdir(), `pio-${engine}-`));
        try {
          session = new Session(engine, await launchEngine(engine, viewport, profile), profile);
        } catch (e) {
          fs.rmSync(profile, { recursive: true, force: true });
          throw e;
        }
        current = session;
      });
      after(async () => {
        if (current === session) current = null;
        if (session) await session.close();
      });
      body(engine);
    });
  }
}
