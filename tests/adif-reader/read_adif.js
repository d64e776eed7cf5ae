'use strict';
// Reads an ADIF file with tcadif, which checks every field against ADIF's
// data types and enumerations and throws on the first that fails, and prints
// what it read: one line per field, "H" or the record's number from 1, a
// tab, the field name, a tab, the value. Exit status 1 with the reader's
// message on any error.
// Usage: node read_adif.js <folder holding node_modules/tcadif> <file.adi>
const fs = require('fs');
const path = require('path');

const [modules, file] = process.argv.slice(2);
try {
    const { ADIF } = require(path.join(modules, 'node_modules', 'tcadif'));
    const adif = ADIF.parse(fs.readFileSync(file, 'latin1')).toObject();
    const lines = [];
    for (const [field, value] of Object.entries(adif.header ?? {}))
        lines.push(`H\t${field}\t${value}`);
    adif.qsos.forEach((qso, i) => {
        for (const [field, value] of Object.entries(qso)) lines.push(`${i + 1}\t${field}\t${value}`);
    });
    process.stdout.write(lines.join('\n') + '\n');
} catch (e) {
    process.stderr.write(`${e.name}: ${e.message}${e.field ? ` (field ${e.field}, value '${e.value}')` : ''}\n`);
    process.exit(1);
}
