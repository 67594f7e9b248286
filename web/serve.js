// Serves a folder of static files on 127.0.0.1: node serve.js DIR [--port N]. Port 0 (the
// default) takes a free one. Prints "http://127.0.0.1:PORT/" once it listens; ends on SIGINT or
// SIGTERM. The page needs nothing more of a server than files with their types.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.json': 'application/json',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.glb': 'model/gltf-binary',
  '.gltf': 'model/gltf+json', '.bin': 'application/octet-stream', '.obj': 'text/plain',
  '.mtl': 'text/plain', '.stl': 'model/stl',
};

const args = process.argv.slice(2);
let root = null, port = 0;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--port') {
    port = Number(args[++i]);
    if (!Number.isInteger(port) || port < 0 || port > 65535) {
      console.error(`serve.js: --port ${args[i]}: not a port number (0 to 65535)`);
      process.exit(2);
    }
  } else if (root === null) {
    root = path.resolve(args[i]);
  } else {
    console.error(`serve.js: ${args[i]}: one folder only`);
    process.exit(2);
  }
}
if (root === null || !fs.statSync(root, {throwIfNoEntry: false})?.isDirectory()) {
  console.error(`serve.js: ${root ?? 'a folder'}: not a folder to serve`);
  process.exit(2);
}

const server = http.createServer((request, response) => {
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  // No file name holds a NUL, and the file system calls throw on one: the server would end.
  if (name.includes('\0')) {
    response.writeHead(400).end();
    return;
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  // Nothing outside the folder.
  if (file !== root && !file.startsWith(root + path.sep)) {
    response.writeHead(403).end();
    return;
  }
  fs.readFile(file, (error, data) => {
    if (error) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[path.extname(file).toLowerCase()] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
    });
    response.end(data);
  });
});
server.on('error', (error) => {
  console.error(`serve.js: 127.0.0.1:${port}: ${error.message}`);
  process.exit(1);
});
server.listen(port, '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(0));
