// Opens pages of `plmxml-host export --html` in Chromium (headless, software GL) through
// playwright-core and checks what a person sees and does there. Exits 77 (the test is skipped)
// without Chromium, playwright-core or the data a case needs, 1 when a check fails.
//   node html-page.js CASE RUNNER VIEWER_DIR WORK_DIR [FILE [FILE]]
//   car     the page of FILE (the bundled car): loads without a console error, shows the scene,
//           its tree holds every entry, hiding an entry or starting it inactive changes the
//           picture, a click on a part selects its row, the search finds names; the page of the
//           second FILE (a scene without geometry) says that there is nothing to draw
//   engine  the page of FILE (the JT engine) against `render`'s picture of the same view; prints
//           its size and how long it takes to be ready
//   large   a page of a generated assembly of about 10,000 parts (FILE: the generator) opens
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

const [kind, runner, viewerDir, workDir, file, secondFile] = process.argv.slice(2);
const skipped = 77;
let failures = 0;

function skip(why) {
    console.log('skipped: ' + why);
    process.exit(skipped);
}

function check(condition, what) {
    console.log((condition ? 'ok: ' : 'FAILED: ') + what);
    if (!condition) ++failures;
}

function findChromium() {
    if (process.env.PLMXML_CHROMIUM) return fs.existsSync(process.env.PLMXML_CHROMIUM) ? process.env.PLMXML_CHROMIUM : null;
    for (const folder of (process.env.PATH || '').split(path.delimiter))
        for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
            if (folder && fs.existsSync(path.join(folder, name))) return path.join(folder, name);
    return null;
}

function run(args) {
    const result = childProcess.spawnSync(runner, args, {encoding: 'utf8', maxBuffer: 64 << 20});
    if (result.status !== 0)
        throw new Error(`plmxml-host ${args.join(' ')} exited ${result.status}: ${result.stderr}`);
    return result.stdout;
}

// In the page: the pixels of a PNG data URL, and how two pictures of one size differ.
const pictureCode = `
window.testPixels = async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return context.getImageData(0, 0, image.width, image.height);
};
// Foreground: a pixel unlike the background; alike: no channel more than 'tolerance' apart.
window.testCompare = async (first, second, tolerance, foregroundFrom = 16) => {
    const a = await window.testPixels(first), b = second ? await window.testPixels(second) : null;
    const background = [240, 242, 247];
    const isForeground = (data, i) =>
        Math.max(Math.abs(data[i] - background[0]), Math.abs(data[i + 1] - background[1]),
                 Math.abs(data[i + 2] - background[2])) > foregroundFrom;
    let foreground = 0, union = 0, unionAlike = 0, alike = 0, sameMask = 0;
    const pixels = a.width * a.height;
    for (let i = 0; i < pixels * 4; i += 4) {
        const fa = isForeground(a.data, i);
        foreground += fa;
        if (!b) continue;
        const fb = isForeground(b.data, i);
        const near = Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]),
                              Math.abs(a.data[i + 2] - b.data[i + 2])) <= tolerance;
        alike += near;
        sameMask += fa === fb;
        if (fa || fb) {
            ++union;
            unionAlike += near;
        }
    }
    return {width: a.width, height: a.height, pixels, foreground: foreground / pixels,
            alike: alike / pixels, sameMask: sameMask / pixels, foregroundAlike: union ? unionAlike / union : 1,
            sizesMatch: !b || (a.width === b.width && a.height === b.height)};
};`;

async function open(browser, page, target) {
    const errors = [];
    page.on('console', (message) => {
        if (message.type() === 'error') errors.push(message.text());
    });
    page.on('pageerror', (error) => errors.push(error.message));
    const started = Date.now();
    await page.goto('file://' + path.resolve(target));
    await page.waitForFunction(() => window.plmxmlViewer && window.plmxmlViewer.ready, null, {timeout: 120000});
    const opened = Date.now() - started;
    await page.addScriptTag({content: pictureCode});
    return {errors, opened, ready: await page.evaluate(() => window.plmxmlViewer.readyMilliseconds)};
}

const snapshot = (page) => page.evaluate(() => window.plmxmlViewer.snapshot());
const compare = (page, a, b, tolerance = 16, foregroundFrom = 16) =>
    page.evaluate(([a, b, tolerance, from]) => window.testCompare(a, b, tolerance, from), [a, b, tolerance, foregroundFrom]);

/// Opens every row of the tree, level by level.
async function openAllRows(page) {
    for (;;) {
        const opened = await page.evaluate(() => {
            const closed = [...document.querySelectorAll('#tree .entry:not(.open)')].filter(
                (item) => item.querySelector(':scope > .row > .twisty').textContent !== '');
            for (const item of closed) item.querySelector(':scope > .row > .twisty').click();
            return closed.length;
        });
        if (opened === 0) return;
    }
}

async function carCase(browser) {
    const page = await browser.newPage({viewport: {width: 1100, height: 700}});
    const target = path.join(workDir, 'car.html');
    run(['export', '--html', target, file]);
    const entries = JSON.parse(run(['entries', '--json', file]));
    const opened = await open(browser, page, target);
    check(opened.errors.length === 0, 'the page loads with no console error ' + JSON.stringify(opened.errors));
    check((await page.title()) === path.basename(file), 'the title is the file name');

    const first = await snapshot(page);
    const shown = await compare(page, first, null);
    check(shown.foreground > 0.01, `the view shows the scene (${(shown.foreground * 100).toFixed(1)}% drawn)`);

    await openAllRows(page);
    const names = await page.$$eval('#tree .entry > .row > .name', (spans) => spans.map((s) => s.textContent));
    check(JSON.stringify(names) === JSON.stringify(entries.map((e) => e.name || '(no name)')),
          `the tree holds every entry in order (${names.length} rows, ${entries.length} entries)`);

    // Hiding the body changes the picture; showing it again brings the first picture back.
    const body = entries.find((e) => e.name === 'Body');
    const box = page.locator(`#tree .entry[data-id="${body.id}"] > .row > input`);
    await box.uncheck();
    const hidden = await compare(page, first, await snapshot(page));
    check(hidden.alike < 0.99, `hiding the body changes the picture (${(100 - hidden.alike * 100).toFixed(1)}% changed)`);
    await box.check();
    const again = await compare(page, first, await snapshot(page), 2);
    check(again.alike > 0.999, 'showing it again gives the first picture back');

    // A click on the body selects its row and shows its user values.
    const point = await page.evaluate((id) => window.plmxmlViewer.screenPointOf(id), body.id);
    await page.mouse.click(point.x, point.y);
    const selected = await page.$$eval('#tree .entry.selected', (items) => items.map((i) => Number(i.dataset.id)));
    check(JSON.stringify(selected) === JSON.stringify([body.id]), `a click on the body selects its row (${selected})`);
    const values = await page.$eval('#detail-values', (table) => table.textContent);
    check(values.includes('RAL 5010 "gentian blue"'), 'the panel shows its user values');
    const highlighted = await compare(page, first, await snapshot(page));
    check(highlighted.alike < 0.999, 'the selected part is highlighted');

    // A row selects its part; the search lists the names that hold the text.
    const seat = entries.find((e) => e.name === 'Seat');
    await page.click(`#tree .entry[data-id="${seat.id}"] > .row > .name`);
    check((await page.$eval('#detail-name', (h) => h.textContent)) === 'Seat', 'a row selects its entry');
    await page.fill('#search', 'whee');
    const found = await page.$$eval('#results .result', (items) => items.map((i) => i.textContent));
    check(found.length === 4 && found.every((n) => n === 'Wheel'), `the search finds the four wheels (${found})`);

    // An entry the import left inactive starts hidden, its box clear; showing it draws it.
    const html = fs.readFileSync(target, 'utf8');
    const marker = `{"id": ${body.id},`;
    const at = html.indexOf(marker);
    const activeAt = html.indexOf('"active": true', at);
    check(at > 0 && activeAt > at, 'the page holds the body entry');
    const inactiveTarget = path.join(workDir, 'car-inactive.html');
    fs.writeFileSync(inactiveTarget, html.slice(0, activeAt) + '"active": false' + html.slice(activeAt + 14));
    const other = await browser.newPage({viewport: {width: 1100, height: 700}});
    const reopened = await open(browser, other, inactiveTarget);
    check(reopened.errors.length === 0, 'the page with an inactive entry loads');
    const inactive = await compare(other, first, await snapshot(other));
    check(inactive.alike < 0.99, 'the inactive entry starts hidden');
    await openAllRows(other);
    const inactiveBox = other.locator(`#tree .entry[data-id="${body.id}"] > .row > input`);
    check(!(await inactiveBox.isChecked()), 'its box starts clear');
    await inactiveBox.check();
    await other.click('#views button[data-view="iso"]');  // framed again, the body included
    const showing = await compare(other, first, await snapshot(other), 2);
    check(showing.alike > 0.999, 'showing it draws it as in the page where it is active');

    const emptyTarget = path.join(workDir, 'empty.html');
    run(['export', '--html', emptyTarget, secondFile]);
    const empty = await browser.newPage({viewport: {width: 800, height: 600}});
    const emptyOpened = await open(browser, empty, emptyTarget);
    check(emptyOpened.errors.length === 0, 'a page without geometry loads with no console error');
    const said = await empty.$eval('#status', (element) => (element.hidden ? '' : element.textContent));
    check(said.startsWith('Nothing to draw'), `it says there is nothing to draw ('${said}')`);
}

async function engineCase(browser) {
    if (!fs.existsSync(file)) skip('no engine at ' + file);
    const page = await browser.newPage({viewport: {width: 1280, height: 800}});
    const target = path.join(workDir, 'engine.html');
    run(['export', '--html', target, file]);
    const size = fs.statSync(target).size;
    console.log(`page: ${(size / 1048576).toFixed(2)} MiB`);
    check(size < 10 * 1048576, 'the page is under 10 MiB');
    const opened = await open(browser, page, target);
    console.log(`ready: ${opened.ready.toFixed(0)} ms after the page began (${opened.opened} ms from the navigation)`);
    check(opened.errors.length === 0, 'the page loads with no console error ' + JSON.stringify(opened.errors));
    const picture = await snapshot(page);
    const canvas = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        return {width: c.width, height: c.height};
    });
    const rendered = (view) => {
        const png = path.join(workDir, `engine-${view}.png`);
        run(['render', '--size', `${canvas.width}x${canvas.height}`, '--view', view, '--png', png, file]);
        return 'data:image/png;base64,' + fs.readFileSync(png).toString('base64');
    };
    const result = await compare(page, picture, rendered('iso'), 48);
    console.log('page against render: ' + JSON.stringify(result));
    check(result.sizesMatch, 'the pictures have one size');
    check(result.foreground > 0.05, 'the page shows the engine');
    check(result.sameMask > 0.97, 'the engine covers the same pixels as in render\'s picture');
    check(result.alike > 0.9, 'most pixels are alike');
    // Each view's button looks from the side that `render` does.
    for (const view of ['front', 'back', 'left', 'right', 'top', 'bottom']) {
        await page.click(`#views button[data-view="${view}"]`);
        const side = await compare(page, await snapshot(page), rendered(view), 48);
        check(side.sameMask > 0.97, `the ${view} view covers the same pixels as render's ` +
                                    `(${(side.sameMask * 100).toFixed(1)}%, ${(side.alike * 100).toFixed(1)}% alike)`);
    }
}

async function largeCase(browser) {
    if (!file || !fs.existsSync(file)) skip('no assembly generator at ' + file);
    const folder = path.join(workDir, 'large');
    const assembly = path.join(folder, 'assembly.plmxml');
    if (!fs.existsSync(assembly)) {
        const made = childProcess.spawnSync('python3', [file, folder, '--levels', '3', '--fanout', '22'],
                                            {encoding: 'utf8'});
        if (made.status !== 0) skip('the generator did not run: ' + made.stderr);
    }
    const target = path.join(workDir, 'large.html');
    console.log(run(['export', '--html', target, assembly]).trim());
    const size = fs.statSync(target).size;
    const page = await browser.newPage({viewport: {width: 1280, height: 800}});
    const opened = await open(browser, page, target);
    const count = await page.evaluate(() => window.plmxmlViewer.entryCount);
    console.log(`page: ${(size / 1048576).toFixed(2)} MiB, ${count} entries, ready after ${opened.ready.toFixed(0)} ms`);
    check(opened.errors.length === 0, 'the page loads with no console error ' + JSON.stringify(opened.errors));
    check(count > 10000, 'every entry is in the page');
    // Its parts are strips a millimetre wide in a box of metres: faint specks, as in `render`.
    const shown = await compare(page, await snapshot(page), null, 0, 3);
    check(shown.foreground > 0.0001, `the view shows the assembly (${(shown.foreground * 100).toFixed(2)}% drawn)`);
}

(async () => {
    const chromium = findChromium();
    if (!chromium) skip('no Chromium on PATH (Debian: apt-get install chromium; or set PLMXML_CHROMIUM)');
    let playwright;
    try {
        playwright = require(path.join(viewerDir, 'node_modules', 'playwright-core'));
    } catch (e) {
        skip('no playwright-core in ' + viewerDir + ' (scripts/install-viewer installs it)');
    }
    if (!fs.existsSync(path.join(viewerDir, 'three-bundle.js'))) skip('no three.js in ' + viewerDir);
    fs.mkdirSync(workDir, {recursive: true});
    // Software GL (SwiftShader) and nothing that reaches the network.
    const browser = await playwright.chromium.launch({
        executablePath: chromium,
        args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
               '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
    });
    try {
        const cases = {car: carCase, engine: engineCase, large: largeCase};
        if (!cases[kind]) throw new Error('no case ' + kind);
        await cases[kind](browser);
    } finally {
        await browser.close();
    }
    process.exit(failures ? 1 : 0);
})().catch((error) => {
    console.error(error && error.stack ? error.stack : String(error));
    process.exit(1);
});
