// A content host of the test's own on the loopback address, over HTTPS with a certificate from
// a certificate authority made for the run, and a browser home whose certificate store
// (NSS, as Chromium on Linux reads it) trusts that authority and nothing else of ours.
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import https from "node:https";
import { tmpdir } from "node:os";
import path from "node:path";

function openssl(args, cwd) {
  execFileSync("openssl", args, { cwd, stdio: ["ignore", "ignore", "pipe"] });
}

// Makes the authority and the host's certificate (for 127.0.0.1), and a HOME for Chromium
// whose NSS store trusts the authority for web sites.
export function makeAuthority() {
  const dir = mkdtempSync(path.join(tmpdir(), "tilecrafter-ca-"));
  openssl(["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
           "/CN=Tilecrafter test authority", "-keyout", "ca.key", "-out", "ca.pem",
           "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
           "keyUsage=critical,keyCertSign,cRLSign"], dir);
  openssl(["req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
           "-keyout", "host.key", "-out", "host.csr"], dir);
  writeFileSync(path.join(dir, "host.ext"),
                "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n" +
                "basicConstraints=CA:FALSE\n");
  openssl(["x509", "-req", "-in", "host.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
           "-CAcreateserial", "-days", "2", "-extfile", "host.ext", "-out", "host.pem"], dir);
  const home = path.join(dir, "home");
  const nss = path.join(home, ".pki", "nssdb");
  mkdirSync(nss, { recursive: true });
  execFileSync("certutil", ["-N", "-d", `sql:${nss}`, "--empty-password"]);
  execFileSync("certutil", ["-A", "-d", `sql:${nss}`, "-t", "C,,", "-n", "tilecrafter-test-ca",
                            "-i", path.join(dir, "ca.pem")]);
  return {
    home,
    key: readFileSync(path.join(dir, "host.key")),
    cert: readFileSync(path.join(dir, "host.pem")),
  };
}

// Serves `files` (path -> JSON text) with the CORS header a page of another origin needs;
// every request is kept with its Origin header.
export async function startContentHost(authority, files) {
  const requests = [];
  const server = https.createServer({ key: authority.key, cert: authority.cert }, (rq, rs) => {
    requests.push({ path: rq.url, origin: rq.headers.origin || "" });
    const body = files[rq.url.split("?")[0]];
    if (body === undefined) {
      rs.writeHead(404, { "Access-Control-Allow-Origin": "*" });
      rs.end();
      return;
    }
    rs.writeHead(200, { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" });
    rs.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `https://127.0.0.1:${server.address().port}`,
    requests,
    stop: () => server.close(),
  };
}
