// A static web server for the web edition's folder, on the loopback address only:
//   node serve.mjs FOLDER [PORT]
// Files go out gzip-compressed (level 9) to browsers that take it, with a validator
// (ETag) that a browser revalidates with, as a web server would usually send them.
// Also used by the browser test (import { serve }), which reads what went out:
// server.sent (bytes of the bodies sent, as compressed) and server.files (the names).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.ico': 'image/vnd.microsoft.icon',
};

// Each file is compressed once for as long as it stays unchanged.
const compressed = new Map();
function gzipped(file, body) {
  const stamp = fs.statSync(file).mtimeMs;
  const known = compressed.get(file);
  if (known && known.stamp === stamp) return known.body;
  const fresh = zlib.gzipSync(body, { level: 9 });
  compressed.set(file, { stamp, body: fresh });
  return fresh;
}

export function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    const stat = fs.statSync(file);
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache', ETag: etag, Vary: 'Accept-Encoding' };
    if (request.headers['if-none-match'] === etag) {
      server.files.push(`${name} (unchanged)`);
      response.writeHead(304, headers);
      response.end();
      return;
    }
    let body = fs.readFileSync(file);
    if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = gzipped(file, body);
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    server.sent += body.length;
    server.files.push(`${name} ${body.length}`);
    response.writeHead(200, headers);
    response.end(body);
  });
  server.sent = 0;
  server.files = [];
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2];
  if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
    console.error('usage: node serve.mjs FOLDER [PORT] (a folder with index.html)');
    process.exit(2);
  }
  const server = await serve(folder, Number(process.argv[3] || 8022));
  console.log(`The web edition: http://localhost:${server.address().port}/ (Ctrl+C ends)`);
}
