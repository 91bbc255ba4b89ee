// Prints a TCP port that is free on 127.0.0.1 right now.
const net = require('net');
const s = net.createServer();
s.listen(0, '127.0.0.1', () => {
  console.log(s.address().port);
  s.close();
});
