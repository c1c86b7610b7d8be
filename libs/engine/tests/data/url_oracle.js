// Reads a JSON list of addresses from the file named first and writes, to the file
// named second, what Node's built-in URL makes of each (null when it refuses one).
'use strict';
const fs = require('fs');
const url = require('url');

const addresses = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const parsed = addresses.map((address) => {
  let u;
  try {
    u = new URL(address);
  } catch (e) {
    return null;
  }
  return {
    href: u.href,
    protocol: u.protocol,
    username: u.username,
    password: u.password,
    hostname: u.hostname,
    port: u.port,
    pathname: u.pathname,
    search: u.search,
    hash: u.hash,
    unicode: url.domainToUnicode(u.hostname),
  };
});
fs.writeFileSync(process.argv[3], JSON.stringify(parsed));
