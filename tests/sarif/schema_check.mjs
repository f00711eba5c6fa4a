// Checks one SARIF log against the official SARIF 2.1.0 JSON schema (draft 2020-12), with ajv and
// its standard formats. Prints every schema error; exit status 0 valid, 1 invalid.
//
//   node schema_check.mjs SCHEMA.json LOG.sarif
import { readFileSync } from "node:fs";
import Ajv2020 from "ajv/dist/2020.js";
import addFormats from "ajv-formats";

const [schemaPath, logPath] = process.argv.slice(2);
const ajv = new Ajv2020({ strict: false, allErrors: true });
addFormats(ajv);
const validate = ajv.compile(JSON.parse(readFileSync(schemaPath, "utf8")));
if (validate(JSON.parse(readFileSync(logPath, "utf8")))) {
  console.log(`schema: ${logPath} valid`);
} else {
  for (const error of validate.errors) {
    console.error(`schema: ${error.instancePath || "/"} ${error.message}`);
  }
  process.exit(1);
}
