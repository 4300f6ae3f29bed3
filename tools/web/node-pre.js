// Put in front of a node program of the web build that needs node's fetch: with fetch there,
// the loader would fetch its own wasm too, and node's fetch takes no file path. Read from disk.
if (typeof process !== "undefined" && !Module.wasmBinary)
  Module.wasmBinary = require("fs").readFileSync(__filename.replace(/\.js$/, ".wasm"));
