// The surveyrep report of the sample survey as headless Chromium renders it: highlights, links
// and hostile names. Needs REPORT_WRITER (the program that writes the sample report) and
// REPORT_RESULTS (where the report, its screenshots and the results go).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { accessSync, constants, mkdirSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const RED = 'rgb(255, 0, 0)';
const YELLOW = 'rgb(255, 255, 0)';
const PINK = 'rgb(255, 192, 203)';

// Debian's chromium, found on PATH; a missing browser fails the test rather than skipping it.
function findChromium() {
	for (const dir of (process.env.PATH || '').split(delimiter)) {
		const candidate = join(dir, 'chromium');
		try {
			accessSync(candidate, constants.X_OK);
			return candidate;
		} catch {
			// not in this folder
		}
	}
	throw new Error('chromium not found on PATH (scripts/install-deps installs it)');
}

function required(name) {
	const value = process.env[name];
	if (!value) throw new Error(`${name} is not set`);
	return value;
}

let browser;
let page;
let report;
const dialogs = [];

before(async () => {
	const results = required('REPORT_RESULTS');
	mkdirSync(results, { recursive: true });
	const reportPath = join(results, 'sitesurvey.html');
	execFileSync(required('REPORT_WRITER'), [reportPath]);

	browser = await chromium.launch({ executablePath: findChromium(), args: ['--no-sandbox'] });
	page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
	page.on('dialog', async (dialog) => {
		dialogs.push(dialog.message());
		await dialog.dismiss();
	});
	await page.goto(pathToFileURL(reportPath).href);
	await page.screenshot({ path: join(results, 'sitesurvey-top.png') });
	await page.screenshot({ path: join(results, 'sitesurvey-full.png'), fullPage: true });

	// Every cell described by where it stands: "grid(i,j)" in the neighbour table, else
	// "access point|row|text" in a detail section.
	report = await page.evaluate(
		({ red, yellow, pink }) => {
			const neighbors = document.querySelector('table.bTable');
			const grid = new Map();
			let row = 0;
			for (const tr of neighbors.rows) {
				const cells = [...tr.cells].filter((c) => c.tagName === 'TD');
				if (cells.length === 0) continue;
				cells.forEach((td, column) => grid.set(td, `grid(${row},${column})`));
				row++;
			}
			const sections = [...document.querySelectorAll('table[id^="M"]')];
			const sectionName = (el) => {
				let name = '?';
				for (const s of sections)
					if (s.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING)
						name = s.querySelector('tr.apName td').textContent;
				return name;
			};
			const rowLabel = (td) => {
				if (td.classList.contains('warning')) return 'warning';
				const embedded = td.closest('td.embeddedTable');
				if (embedded) return embedded.closest('tr').querySelector('th').textContent;
				if (td.classList.contains('columnData')) {
					const tr = td.closest('tr');
					let heading = tr.previousElementSibling;
					while (!heading.querySelector('th[colspan="4"]'))
						heading = heading.previousElementSibling;
					const block = heading.querySelector('th').textContent.trim();
					const column = tr.previousElementSibling.cells[td.cellIndex];
					return `${block} ${column.textContent}`;
				}
				return td.closest('tr').querySelector('th').textContent;
			};
			const describe = (td) =>
				grid.get(td) ?? `${sectionName(td)}|${rowLabel(td)}|${td.textContent}`;
			const cells = [...document.querySelectorAll('td')];
			const having = (test) => cells.filter(test).map(describe).sort();
			const links = [...neighbors.querySelectorAll('a')].map((a) => {
				const target = document.getElementById(a.getAttribute('href').slice(1));
				return {
					href: a.getAttribute('href'),
					text: a.textContent,
					target: target ? target.tagName : null,
					targetName: target?.querySelector('tr.apName td')?.textContent ?? null,
				};
			});
			return {
				red: having((td) => getComputedStyle(td).color === red),
				yellow: having((td) => getComputedStyle(td).backgroundColor === yellow),
				pink: having((td) => getComputedStyle(td).backgroundColor === pink),
				links,
				images: [...document.images].map((i) => i.getAttribute('src')),
				italics: document.querySelectorAll('i, b, script').length,
				heading: document.querySelector('th.reportHeading').textContent,
				names: sections.map((s) => s.querySelector('tr.apName td').textContent),
				countries: sections.map((s) => s.querySelector('tr.country td').textContent),
				characterSet: document.characterSet,
			};
		},
		{ red: RED, yellow: YELLOW, pink: PINK },
	);
});

after(async () => {
	await browser?.close();
});

const HOSTILE_SSID = '<img src=x onerror=alert(1)>';
const HOSTILE_NAME = '<img src=x>&"<i>';
const LONG_NAME = 'ABCDEFGHIJKLMNOPQR';
const UTF8_NAME = 'Caf\u00e9';
// U+061C, the Arabic letter mark, shown escaped: raw, it would make the name read "Ward34-12".
const LETTER_MARK_NAME = 'Ward\\xd8\\x9c12-34';

test('red text exactly on the warned cells', () => {
	const expected = [
		'Lobby|Beacon Interval:|200',
		'Lobby|Country:|US',
		'Lobby|Basic Rates:|1',
		'Lobby|Basic Rates:|2',
		'Lobby|Basic Rates:|5',
		'Lobby|Optional Rates:|6',
		'Lobby|Optional Rates:|9',
		'Lobby|warning|The beacon interval of 200 is not recommended, the recommended value is 100.',
		'Lobby|warning|The country code US is not supported.',
		'Lobby|warning|Data rates less then 11mb/s are not recommended.',
		'Office-2F|DTIM Period:|3',
		'Office-2F|Basic Rates:|1',
		'Office-2F|Basic Rates:|2',
		'Office-2F|Basic Rates:|5',
		'Office-2F|Basic Rates:|6',
		'Office-2F|Background AC(1) AIFSN|7',
		'Office-2F|Background AC(1) TXOpLimit|0',
		"Office-2F|warning|The DTIM period 3 does not match the reference AP's DTIM period.",
		'Office-2F|warning|The basic rates are different from the reference AP. ',
		`${LONG_NAME}|Country:|ABCD`,
		`${LONG_NAME}|warning|Contention Free Period is unsupported.`,
		`${LONG_NAME}|warning|The advertised country code ABCD is different from the reference AP.`,
	];
	assert.deepEqual(report.red, expected.sort());
});

test('yellow background exactly on the diagonal, but where a row has no own entry', () => {
	const diagonal = [0, 1, 2, 3, 5, 6, 7, 8].map((i) => `grid(${i},${i})`);
	assert.deepEqual(report.yellow, diagonal.sort());
});

test('pink background exactly on neighbours that share a channel', () => {
	assert.deepEqual(report.pink, ['grid(0,1)', 'grid(1,0)', 'grid(5,4)']);
});

test('every neighbour table link leads to the detail table of its access point', () => {
	// Header rows before rows 0 and 7 over nine columns, label cells before columns 0 and 7.
	assert.equal(report.links.length, 2 * 9 + 9 * 2);
	for (const link of report.links) {
		assert.equal(link.target, 'TABLE', link.href);
		assert.equal(link.targetName, link.text, link.href);
	}
});

test('hostile names render as text and add no element', () => {
	assert.deepEqual(dialogs, []);
	assert.deepEqual(report.images, ['/Images/Logo']);
	assert.equal(report.italics, 0);
	assert.equal(report.heading, `Halyx Site Survey Report SSID:${HOSTILE_SSID} `);
	assert.equal(report.names[2], HOSTILE_NAME);
	assert.equal(report.countries[2], '<b>');
	assert.equal(report.names[3], LONG_NAME);
	assert.equal(report.countries[3], 'ABCD');
});

test('an invisible format character is shown escaped, in the table and its links', () => {
	assert.equal(report.names[7], LETTER_MARK_NAME);
	const labels = report.links.filter((link) => link.href.endsWith('07')).map((l) => l.text);
	assert.deepEqual(labels, Array(4).fill(LETTER_MARK_NAME));
});

test('a UTF-8 name reads as the access point sends it', () => {
	assert.equal(report.characterSet, 'UTF-8');
	assert.equal(report.names[8], UTF8_NAME);
	const labels = report.links.filter((link) => link.href.endsWith('08')).map((l) => l.text);
	assert.deepEqual(labels, Array(4).fill(UTF8_NAME));
});
