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
    const { ADIF, Field, Header } = require(path.resolve(modules, 'node_modules', 'tcadif'));
    const text = fs.readFileSync(file, 'latin1');
    const adif = ADIF.parse(text).toObject();
    // ADIF.parse checks the header's fields but hands back none of them
    // (tcadif 2.4.0), so the header is read again field by field up to <EOH>.
    const headerFields = [];
    for (let rest = text, field; (field = Field.parse(rest)) !== null && field.fieldName !== 'EOH';
        rest = rest.slice(field.bytesConsumed))
        headerFields.push(field.toEntry());
    const header = new Header(Object.fromEntries(headerFields)).toObject();
    const lines = [];
    for (const [field, value] of Object.entries(header)) lines.push(`H\t${field}\t${value}`);
    adif.qsos.forEach((qso, i) => {
        for (const [field, value] of Object.entries(qso)) lines.push(`${i + 1}\t${field}\t${value}`);
    });
    process.stdout.write(lines.join('\n') + '\n');
} catch (e) {
    process.stderr.write(`${e.name}: ${e.message}${e.field ? ` (field ${e.field}, value '${e.value}')` : ''}\n`);
    process.exit(1);
}
