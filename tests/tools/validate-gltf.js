// Runs the Khronos glTF validator on each file given and prints every message it reports;
// exits 1 when any file has an error or a warning, 2 when the validator cannot be loaded.
//   node validate-gltf.js VALIDATOR_DIR FILE...
'use strict';
const fs = require('fs');
const path = require('path');

let validator;
try {
    validator = require(path.join(process.argv[2], 'node_modules', 'gltf-validator'));
} catch (e) {
    console.error('cannot load gltf-validator from ' + process.argv[2] + ': ' + e.message);
    process.exit(2);
}

async function check(file) {
    const bytes = new Uint8Array(fs.readFileSync(file));
    const report = await validator.validateBytes(bytes, {
        uri: path.basename(file),
        maxIssues: 0,
        externalResourceFunction: (uri) =>
            new Promise((resolve, reject) => {
                fs.readFile(path.join(path.dirname(file), decodeURIComponent(uri)), (error, data) =>
                    error ? reject(error.toString()) : resolve(new Uint8Array(data)));
            }),
    });
    const issues = report.issues;
    for (const message of issues.messages)
        console.log(`${file}: ${['error', 'warning', 'info', 'hint'][message.severity]} ${message.code} ` +
                    `${message.pointer || ''} ${message.message}`);
    return issues.numErrors + issues.numWarnings;
}

(async () => {
    let failures = 0;
    for (const file of process.argv.slice(3)) failures += await check(file);
    process.exit(failures > 0 ? 1 : 0);
})().catch((e) => {
    console.error(String(e));
    process.exit(2);
});
