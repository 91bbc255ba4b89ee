// The platform simulator behind a gate on the live origin's port, for tests
// that need the platform to be unreachable (nothing listens on its port, so
// connections are refused) and then reachable again, without losing the
// simulator's sessions and stored messages as a restart would.
//
//   node platform_gate.js <simulator server.js> <simulator port> <live port>
//
// The simulator listens on its own port at once; the gate starts closed.
// SIGUSR1 opens the gate (the live port forwards to the simulator), SIGUSR2
// closes it again and cuts every connection through it.
'use strict';
const net = require('net');

const [serverPath, simPort, livePort] = process.argv.slice(2);
const connections = new Set();
let gate = null;

function open() {
  if (gate) return;
  gate = net.createServer((client) => {
    const upstream = net.connect(Number(simPort), '127.0.0.1');
    for (const s of [client, upstream]) {
      connections.add(s);
      s.on('close', () => connections.delete(s));
      s.on('error', () => s.destroy());
    }
    client.pipe(upstream);
    upstream.pipe(client);
    client.on('close', () => upstream.destroy());
    upstream.on('close', () => client.destroy());
  });
  gate.listen(Number(livePort), '127.0.0.1', () => console.log('gate open'));
}

function close() {
  if (!gate) return;
  gate.close(() => console.log('gate closed'));
  gate = null;
  for (const s of connections) s.destroy();
}

process.on('SIGUSR1', open);
process.on('SIGUSR2', close);
require(serverPath)
  .start({ port: Number(simPort), log: () => undefined })
  .then(() => console.log('simulator listening'));
