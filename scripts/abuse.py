#!/usr/bin/env python3
"""Load and abuse run against reelvane-server and the mock gateway, on loopback only.

Started by scripts/abuse.sh. Each case prints one line, "held" or "FAILED", with its figures;
a summary follows. Every case is bounded in count and time, and the whole run stops by itself.
Server figures come from /proc/<pid>/status (VmRSS, VmHWM) and /proc/<pid>/fd.
"""

import argparse
import selectors
import http.client
import json
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

KEY = "abuse-key"
results = []
print_lock = threading.Lock()


def report(name, held, figures):
    with print_lock:
        results.append((name, held))
        print(f"{'held  ' if held else 'FAILED'} {name}: {figures}", flush=True)


# ---------------------------------------------------------------- processes and figures


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def proc_status(pid):
    out = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                k, _, v = line.partition(":")
                if k in ("VmRSS", "VmHWM"):
                    out[k] = int(v.split()[0])  # kB
    except OSError:
        pass
    return out


def rss_kb(pid):
    return proc_status(pid).get("VmRSS", 0)


def hwm_kb(pid):
    return proc_status(pid).get("VmHWM", 0)


def reset_hwm(pid):
    # Writing 5 resets the peak resident size (Linux 4.0+); without it the peak is the lifetime's.
    try:
        with open(f"/proc/{pid}/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


def fd_counts(pid):
    total = sockets = 0
    try:
        for name in os.listdir(f"/proc/{pid}/fd"):
            total += 1
            try:
                if os.readlink(f"/proc/{pid}/fd/{name}").startswith("socket:"):
                    sockets += 1
            except OSError:
                pass
    except OSError:
        pass
    return total, sockets


def mib(kb):
    return f"{kb / 1024:.1f} MiB"


class Mock:
    def __init__(self, path, workdir, name, extra, log_requests=False):
        self.log_path = os.path.join(workdir, f"mock-{name}.log")
        self.log = open(self.log_path, "w")
        quiet = [] if log_requests else ["--quiet"]
        self.proc = subprocess.Popen([path, *quiet, *extra], stdout=subprocess.PIPE,
                                     stderr=self.log, text=True,
                                     preexec_fn=die_with_parent)
        self.snippet = []
        deadline = time.time() + 10
        while time.time() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                break
            if line.startswith("#"):
                continue
            self.snippet.append(line.rstrip("\n"))
            if line.strip().startswith("url:"):
                break
        if not any("m_base_url" in s for s in self.snippet):
            raise RuntimeError(f"mock gateway {name} did not print its settings")

    def submissions(self):
        with open(self.log_path) as f:
            return sum(1 for line in f if line.startswith("POST") and "/generations" in line)

    def stop(self):
        stop_process(self.proc)
        self.log.close()


class Server:
    """A server in a folder of its own: its settings, database and log live beside it."""

    def __init__(self, binary, root, name, mock, stdout=None):
        n = 1
        while os.path.exists(os.path.join(root, name if n == 1 else f"{name}-{n}")):
            n += 1
        name = name if n == 1 else f"{name}-{n}"
        self.dir = os.path.join(root, name)
        os.makedirs(os.path.join(self.dir, "data", "videos"))
        self.exe = os.path.join(self.dir, "reelvane-server")
        shutil.copy2(binary, self.exe)
        self.port = free_port()
        with open(os.path.join(self.dir, "config.yaml"), "w") as f:
            f.write(f"server_port: {self.port}\n")
            f.write("\n".join(mock.snippet) + "\n")
        self.config_path = os.path.join(self.dir, "config.yaml")
        self.out = stdout if stdout is not None else open(os.path.join(self.dir, "stdout.log"), "w")
        self.proc = subprocess.Popen([self.exe], cwd=self.dir, stdout=self.out,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                     preexec_fn=die_with_parent)
        self.pid = self.proc.pid
        deadline = time.time() + 15
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"server {name} exited with {self.proc.returncode}")
            try:
                if request(self.port, "GET", "/healthz", timeout=1)[0] == 200:
                    return
            except OSError:
                pass
            time.sleep(0.05)
        raise RuntimeError(f"server {name} did not answer /healthz")

    def alive(self):
        if self.proc.poll() is not None:
            return False
        try:
            return request(self.port, "GET", "/healthz", timeout=5)[0] == 200
        except OSError:
            return False

    def state(self):
        if self.alive():
            return "alive"
        code = self.proc.poll()
        return "not answering" if code is None else f"DEAD (exit {code})"

    def stop(self):
        stop_process(self.proc)


def die_with_parent():
    # A run cut short (timeout, Ctrl-C) must not leave servers or mocks behind.
    try:
        import ctypes
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def stop_process(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# ---------------------------------------------------------------- HTTP helpers


def request(port, method, path, body=None, headers=None, timeout=10):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        h = {"X-API-Key": KEY}
        h.update(headers or {})
        conn.request(method, path, body=body, headers=h)
        r = conn.getresponse()
        return r.status, r.read()
    finally:
        conn.close()


def raw_connect(port, timeout=5):
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def read_until_closed(s, limit=1 << 20):
    data = b""
    while len(data) < limit:
        try:
            chunk = s.recv(65536)
        except (ConnectionResetError, socket.timeout, TimeoutError):
            break
        if not chunk:
            break
        data += chunk
    return data


def status_of(raw):
    m = re.match(rb"HTTP/1\.[01] (\d{3})", raw)
    return int(m.group(1)) if m else None


def task_total(port, key):
    status, body = request(port, "GET", "/api/tasks?limit=1", headers={"X-API-Key": key})
    doc = json.loads(body)
    if isinstance(doc, dict) and "total" not in doc and isinstance(doc.get("data"), dict):
        doc = doc["data"]
    return doc.get("total")


def try_status(port, path, timeout=3):
    try:
        return request(port, "GET", path, timeout=timeout)[0]
    except (OSError, http.client.HTTPException) as e:
        return type(e).__name__


def watch_closing(socks, start, seconds):
    """Seconds from `start` until each socket saw the server answer or close; sockets still open
    `seconds` after `start` are left out."""
    sel = selectors.DefaultSelector()
    deadline = start + seconds
    for s in socks:
        s.setblocking(False)
        sel.register(s, selectors.EVENT_READ)
    seen = {}
    while len(seen) < len(socks) and time.time() < deadline:
        for key, _ in sel.select(timeout=0.5):
            s = key.fileobj
            try:
                s.recv(4096)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                pass
            seen[s] = time.time() - start
            sel.unregister(s)
    sel.close()
    return seen


def percentile(values, p):
    if not values:
        return float("nan")
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p / 100 * (len(v) - 1))))]


def valid_task(i):
    return {"provider": "sora2m", "model": "sora-2", "prompt": f"abuse {i}", "duration": 10,
            "aspectRatio": "16:9"}


# ---------------------------------------------------------------- cases


def case_aborted_transfers(srv):
    path = os.path.join(srv.dir, "data", "videos", "big.mp4")
    with open(path, "wb") as f:
        chunk = os.urandom(1 << 20)
        for _ in range(50):
            f.write(chunk)
    fds0, _ = fd_counts(srv.pid)
    reset_hwm(srv.pid)
    rss0 = rss_kb(srv.pid)
    t0 = time.time()
    for i in range(100):
        if srv.proc.poll() is not None:
            break
        try:
            s = raw_connect(srv.port)
            s.sendall(b"GET /videos/big.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            s.recv(16384)
        except OSError:
            continue
        if i % 2:  # half of them with a reset instead of an orderly close
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        s.close()
    elapsed = time.time() - t0
    deadline = time.time() + 5
    while time.time() < deadline and fd_counts(srv.pid)[0] > fds0 + 2:
        time.sleep(0.1)
    fds1, _ = fd_counts(srv.pid)
    try:
        status = request(srv.port, "GET", "/videos/big.mp4", headers={"Range": "bytes=0-9"})[0]
    except OSError as e:
        status = type(e).__name__
    ok = srv.alive() and fds1 <= fds0 + 2 and hwm_kb(srv.pid) - rss0 < 64 * 1024
    report("1 aborted transfers x100 on a 50 MB video", ok,
           f"{elapsed:.1f}s, fds {fds0}->{fds1}, peak RSS {mib(hwm_kb(srv.pid))} "
           f"(start {mib(rss0)}), range after: {status}, server {srv.state()}")


def case_unread_stdout(binary, root, mock):
    r, w = os.pipe()
    out = os.fdopen(w, "wb")
    srv = Server(binary, root, "stdout-pipe", mock, stdout=out)
    out.close()  # only the server holds the writing end; nobody reads `r`
    answered = 0
    failure = ""
    t0 = time.time()
    conn = None
    try:
        for i in range(5000):
            if conn is None:
                conn = http.client.HTTPConnection("127.0.0.1", srv.port, timeout=3)
            try:
                conn.request("GET", f"/healthz?n={i}")
                resp = conn.getresponse()
                resp.read()
                if resp.status == 200:
                    answered += 1
                if resp.getheader("Connection", "").lower() == "close":
                    conn.close()
                    conn = None
            except (OSError, http.client.HTTPException) as e:
                failure = f"request {i}: {type(e).__name__}"
                break
            if time.time() - t0 > 40:
                failure = "took over 40 s"
                break
    finally:
        if conn:
            conn.close()
    elapsed = time.time() - t0
    while_full = srv.alive()
    os.close(r)  # the reader goes away
    time.sleep(0.3)
    after = [try_status(srv.port, "/healthz") for _ in range(20)]
    alive_after = srv.proc.poll() is None and srv.alive()
    ok = answered == 5000 and while_full and alive_after
    report("2 standard output a pipe nobody reads", ok,
           f"{answered}/5000 answered in {elapsed:.1f}s{' (' + failure + ')' if failure else ''}; "
           f"after the reader left: {sum(1 for s in after if s == 200)}/20 answered, "
           f"server {'alive' if alive_after else 'exit ' + str(srv.proc.poll())}")
    srv.stop()


def case_batch_bombs(srv):
    figures = []
    ok = True
    for size in (1 << 20, 31 << 20):
        body = b"[" + b",".join([b"{}"] * ((size - 2) // 3)) + b"]"
        reset_hwm(srv.pid)
        rss0 = rss_kb(srv.pid)
        t0 = time.time()
        try:
            status, answer = request(srv.port, "POST", "/api/tasks/batch", body=body,
                                     headers={"Content-Type": "application/json"}, timeout=30)
        except (OSError, http.client.HTTPException) as e:
            status, answer = type(e).__name__, b""
        elapsed = time.time() - t0
        grown = hwm_kb(srv.pid) - rss0
        held = status == 400 and elapsed < 2 and grown * 1024 <= 10 * len(body)
        ok &= held
        figures.append(f"{len(body) / (1 << 20):.0f} MiB: {status} in {elapsed * 1000:.0f} ms, "
                       f"answer {len(answer)} B, peak RSS +{mib(grown)}")
    body = json.dumps([valid_task(i) for i in range(1001)]).encode()
    before = task_total(srv.port, KEY)
    status, _ = request(srv.port, "POST", "/api/tasks/batch", body=body,
                        headers={"Content-Type": "application/json"}, timeout=60)
    created = task_total(srv.port, KEY) - before
    ok &= status == 400 and created == 0
    figures.append(f"1,001 elements: {status}, {created} tasks created")
    report("3 batch bombs", ok and srv.alive(), "; ".join(figures) + f"; server {srv.state()}")


def case_client_leaves_batch(srv, mock):
    key = "abuse-leaver"
    body = json.dumps([valid_task(i) for i in range(40)]).encode()
    s = raw_connect(srv.port)
    s.sendall(b"POST /api/tasks/batch HTTP/1.1\r\nHost: 127.0.0.1\r\nX-API-Key: " + key.encode() +
              b"\r\nContent-Type: application/json\r\nContent-Length: " +
              str(len(body)).encode() + b"\r\n\r\n" + body)
    time.sleep(2.5)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    s.close()
    time.sleep(1.5)  # one gateway answer in flight may still land
    at_leave, sent_at_leave = task_total(srv.port, key), mock.submissions()
    time.sleep(5)
    later, sent_later = task_total(srv.port, key), mock.submissions()
    ok = later == at_leave and sent_later == sent_at_leave
    report("4 client leaves mid-batch", ok and srv.alive(),
           f"tasks {at_leave} -> {later} and gateway submissions {sent_at_leave} -> {sent_later} "
           f"from just after leaving to 5 s later (batch of 40, gateway 1 s each); "
           f"server {srv.state()}")


CAP = 1024  # the server's connection cap


def case_half_sent(srv, count=2000):
    # Past the cap each newcomer makes room by closing the connection that has waited longest for
    # a whole head: the oldest go at once, the last CAP at the header limit (10 s after opening),
    # and the user's own /healthz is answered meanwhile.
    socks, opened_at = [], {}
    t0 = time.time()
    for _ in range(count):
        if time.time() - t0 > 20:
            break
        try:
            s = raw_connect(srv.port, timeout=2)
            s.sendall(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Half: ")
            socks.append(s)
            opened_at[s] = time.time() - t0
        except OSError:
            break
    opened = len(socks)
    t = time.time()
    health = try_status(srv.port, "/healthz", timeout=3)
    health_ms = (time.time() - t) * 1000
    closed_at = watch_closing(socks, t0, t - t0 + 16)
    for s in socks:
        s.close()
    lives = sorted(at - opened_at[s] for s, at in closed_at.items())
    evicted = sum(1 for life in lives if life < 5)
    timed_out = [life for life in lives if life >= 5]
    ok = len(lives) == opened == count and health == 200 and \
        count - CAP <= evicted <= count - CAP + 32 and \
        all(9 <= life <= 13 for life in timed_out) and srv.alive()
    report("5 2,000 half-sent requests", ok,
           f"{opened} opened in {t - t0:.1f}s, {len(lives)} closed by the server: {evicted} "
           f"to make room, {len(timed_out)} at the header limit"
           + (f" ({timed_out[0]:.1f}-{timed_out[-1]:.1f}s after opening)" if timed_out else "")
           + f"; /healthz meanwhile {health} in {health_ms:.0f} ms; server {srv.state()}")


def case_idle_keepalive(srv, count=2000):
    time.sleep(1)
    rss0 = rss_kb(srv.pid)
    _, sock0 = fd_counts(srv.pid)
    sel = selectors.DefaultSelector()
    socks, not_connected = [], 0
    t0 = time.time()
    for _ in range(count):
        if time.time() - t0 > 20:
            break
        try:
            s = raw_connect(srv.port, timeout=1)
            s.sendall(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            s.setblocking(False)
            socks.append(s)
            sel.register(s, selectors.EVENT_READ)
        except OSError:
            not_connected += 1
    answered, closed_at_once = set(), set()
    deadline = time.time() + 5
    while len(answered) + len(closed_at_once) < len(socks) and time.time() < deadline:
        for key, _ in sel.select(timeout=0.2):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except BlockingIOError:
                continue
            except OSError:
                data = b""
            if data and status_of(data) == 200 and s not in answered:
                answered.add(s)
            else:
                # Refused, or answered and then closed to make room for a newcomer.
                answered.discard(s)
                closed_at_once.add(s)
                sel.unregister(s)
    time.sleep(1)
    # Answered sockets that the server closed straight after its answer count as closed at once.
    for s in list(answered):
        try:
            gone = s.recv(4096) == b""
        except BlockingIOError:
            gone = False
        except OSError:
            gone = True
        if gone:
            answered.discard(s)
            closed_at_once.add(s)
    hanging = len(socks) - len(answered) - len(closed_at_once)
    rss1 = rss_kb(srv.pid)
    _, sock1 = fd_counts(srv.pid)
    kept = len(answered)
    per_conn = (rss1 - rss0) * 1024 / max(1, kept)
    for s in socks:
        s.close()
    # Past the cap each newcomer is answered and the longest-idle connection makes room, so
    # about CAP stay open and the rest are closed, none left hanging.
    ok = per_conn <= 4096 and CAP - 32 <= kept <= CAP and hanging == 0 and \
        kept + len(closed_at_once) + not_connected == count
    report("6 2,000 idle keep-alive sockets", ok and srv.alive(),
           f"{kept} kept open, {len(closed_at_once)} closed (refused, or answered then evicted), "
           f"{not_connected} not "
           f"connected, {hanging} neither answered nor closed; server sockets {sock0}->{sock1}; "
           f"RSS {mib(rss0)}->{mib(rss1)} = {per_conn / 1024:.1f} KB per idle connection; "
           f"server {srv.state()}")


def case_stalled_bodies(srv, count=20):
    socks = []
    for _ in range(count):
        s = raw_connect(srv.port)
        s.sendall(b"POST /api/tasks/submit HTTP/1.1\r\nHost: 127.0.0.1\r\nX-API-Key: k\r\n"
                  b"Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n{\"prov")
        socks.append(s)
    t0 = time.time()
    dropped = watch_closing(socks, t0, 45)
    for s in socks:
        s.close()
    times = sorted(dropped.values())
    ok = len(times) == count and 25 <= times[0] and times[-1] <= 40
    report("7 stalled bodies", ok and srv.alive(),
           f"{len(times)}/{count} dropped within 45 s"
           + (f" (first {times[0]:.1f}s, last {times[-1]:.1f}s)" if times else "")
           + f"; server {srv.state()}")


def case_slow_gateway(srv, submissions=300):
    stop = threading.Event()
    submitted = []

    def submit(i):
        try:
            status, _ = request(srv.port, "POST", "/api/tasks/submit",
                                body=json.dumps(valid_task(i)),
                                headers={"Content-Type": "application/json",
                                         "X-API-Key": "abuse-slow"}, timeout=30)
            submitted.append(status)
        except (OSError, http.client.HTTPException):
            submitted.append(None)

    threads = [threading.Thread(target=submit, args=(i,), daemon=True) for i in range(submissions)]
    for t in threads:
        t.start()
    time.sleep(1)
    lat = {"/api/tasks?limit=25": [], "/settings": [], "/api/stats": []}
    errors = 0
    t_end = time.time() + 7
    while time.time() < t_end:
        for path in lat:
            t = time.time()
            try:
                status, _ = request(srv.port, "GET", path, timeout=10)
                if status != 200:
                    errors += 1
            except (OSError, http.client.HTTPException):
                errors += 1
            lat[path].append((time.time() - t) * 1000)
    stop.set()
    p99 = {p: percentile(v, 99) for p, v in lat.items()}
    ok = all(v < 50 for v in p99.values()) and errors == 0
    report("8 slow gateway (8 s), 300 submissions in flight", ok and srv.alive(),
           ", ".join(f"{p} p99 {v:.0f} ms (n={len(lat[p])})" for p, v in p99.items())
           + f", {errors} errors; server {srv.state()}")


def case_half_close(srv):
    figures = []
    ok = True
    body = json.dumps(valid_task(0)).encode()
    for what, head, payload in (
            ("GET /api/tasks", b"GET /api/tasks?limit=1 HTTP/1.1\r\n", b""),
            ("submission (gateway 1 s)",
             b"POST /api/tasks/submit HTTP/1.1\r\nContent-Type: application/json\r\n"
             b"Content-Length: " + str(len(body)).encode() + b"\r\n", body)):
        s = raw_connect(srv.port, timeout=15)
        s.sendall(head + b"Host: 127.0.0.1\r\nX-API-Key: " + KEY.encode() + b"\r\n\r\n" + payload)
        s.shutdown(socket.SHUT_WR)
        raw = read_until_closed(s)
        s.close()
        status = status_of(raw)
        cancelled = "请求已取消".encode() in raw
        ok &= status == 200 and not cancelled
        figures.append(f"{what}: {status}{' 请求已取消' if cancelled else ''}")
    report("9 half-close after the request", ok and srv.alive(),
           "; ".join(figures) + f"; server {srv.state()}")


def case_if_modified_since(srv):
    with open(os.path.join(srv.dir, "data", "videos", "small.mp4"), "wb") as f:
        f.write(b"\0" * 1000)
    try:
        status, _ = request(srv.port, "GET", "/videos/small.mp4",
                            headers={"If-Modified-Since": "Fri, 31 Dec 9999 23:59:59 GMT"})
    except (OSError, http.client.HTTPException) as e:
        status = type(e).__name__
    report("10 If-Modified-Since in year 9999", status == 304 and srv.alive(),
           f"{status}; server {srv.state()}")


def case_other_account(srv):
    if os.geteuid() != 0:
        report("11 another local account", True, "skipped: not run as root")
        return
    probe = ("import socket,sys\n"
             f"s=socket.create_connection(('127.0.0.1',{srv.port}),timeout=5)\n"
             "s.sendall(b'GET /healthz HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\n\\r\\n')\n"
             "try:\n d=s.recv(100)\nexcept Exception as e:\n d=b''\n"
             "sys.stdout.write(d[:12].decode('latin-1') or 'no answer')\n")
    runner = None
    if shutil.which("setpriv"):
        runner = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    elif shutil.which("runuser"):
        runner = ["runuser", "-u", "nobody", "--"]
    if not runner:
        report("11 another local account", False, "neither setpriv nor runuser found")
        return
    try:
        out = subprocess.run(runner + [sys.executable, "-c", probe], capture_output=True,
                             text=True, timeout=15)
        got = out.stdout.strip() or out.stderr.strip().splitlines()[-1]
    except subprocess.TimeoutExpired:
        got = "no answer (timeout)"
    report("11 another local account (uid 65534)", got.startswith("no answer") and srv.alive(),
           f"{got}; server {srv.state()}")


def case_bad_port(srv):
    with open(srv.config_path, "rb") as f:
        before = f.read()
    status, _ = request(srv.port, "POST", "/settings", body=json.dumps({"serverPort": 70000}),
                        headers={"Content-Type": "application/json"})
    with open(srv.config_path, "rb") as f:
        after = f.read()
    port_shown = json.loads(request(srv.port, "GET", "/settings")[1]).get("serverPort")
    ok = status == 400 and before == after and port_shown == srv.port
    report("12 serverPort 70000", ok and srv.alive(),
           f"{status}, config.yaml {'unchanged' if before == after else 'CHANGED'}, "
           f"serverPort now {port_shown}; server {srv.state()}")


def case_non_ascii_key(srv):
    with open(srv.config_path, "rb") as f:
        before = f.read()
    status, _ = request(srv.port, "POST", "/settings",
                        body=json.dumps({"mKey": "密钥密钥密钥", "zKey": "ключ"}),
                        headers={"Content-Type": "application/json"})
    _, body = request(srv.port, "GET", "/settings")
    try:
        doc = json.loads(body.decode("utf-8"))
        verdict = f"valid UTF-8 JSON, mKey shown as {doc.get('mKey')!r}"
        ok = True
    except (UnicodeDecodeError, ValueError) as e:
        verdict = f"not valid UTF-8 JSON ({type(e).__name__})"
        ok = False
    # The mock gateway's keys go back in, so later cases still reach it.
    with open(srv.config_path, "wb") as f:
        f.write(before)
    m = re.search(rb"m_key: *(\S+)", before)
    z = re.search(rb"z_key: *(\S+)", before)
    restore = {}
    if m:
        restore["mKey"] = m.group(1).decode().strip("\"'")
    if z:
        restore["zKey"] = z.group(1).decode().strip("\"'")
    request(srv.port, "POST", "/settings", body=json.dumps(restore),
            headers={"Content-Type": "application/json"})
    report("13 non-ASCII gateway key", ok and status == 200 and srv.alive(),
           f"save {status}; GET /settings {verdict}; server {srv.state()}")


def case_two_hosts(srv):
    s = raw_connect(srv.port)
    s.sendall(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\n"
              b"Connection: close\r\n\r\n")
    status = status_of(read_until_closed(s))
    s.close()
    report("14 two Host headers", status == 400 and srv.alive(), f"{status}; server {srv.state()}")


def case_parallel_uploads(srv, count=20, size=10 << 20):
    time.sleep(0.5)
    idle = rss_kb(srv.pid)
    reset_hwm(srv.pid)
    boundary = "abuseBoundary7MA4YWxk"
    payload = os.urandom(size)
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; "
            f"filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n").encode() + payload + \
        f"\r\n--{boundary}--\r\n".encode()
    statuses = []

    def upload():
        try:
            statuses.append(request(srv.port, "POST", "/api/images/upload", body=body,
                                    headers={"Content-Type":
                                             f"multipart/form-data; boundary={boundary}"},
                                    timeout=60)[0])
        except (OSError, http.client.HTTPException) as e:
            statuses.append(type(e).__name__)

    t0 = time.time()
    threads = [threading.Thread(target=upload) for _ in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(90)
    elapsed = time.time() - t0
    peak = hwm_kb(srv.pid)
    time.sleep(2)
    after = rss_kb(srv.pid)
    ok = peak < 400 * 1024 and after <= idle + 32 * 1024
    tally = {}
    for s in statuses:
        tally[s] = tally.get(s, 0) + 1
    report("15 20 parallel 10 MiB uploads", ok and srv.alive(),
           f"answers {tally} in {elapsed:.1f}s; peak RSS {mib(peak)}, idle {mib(idle)}, "
           f"2 s after {mib(after)}; server {srv.state()}")


def case_refusals(srv):
    with open(os.path.join(srv.dir, "secret.txt"), "w") as f:
        f.write("top secret")
    leaks = []
    for path in ("/videos/../config.yaml", "/videos/..%2fconfig.yaml", "/videos/%2e%2e/config.yaml",
                 "/videos/%2e%2e%2fsecret.txt", "/videos//etc/passwd", "/videos/..%5csecret.txt"):
        s = raw_connect(srv.port)
        s.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode())
        raw = read_until_closed(s)
        s.close()
        leaked = any(mark in raw for mark in (b"top secret", b"server_port", b"root:"))
        if status_of(raw) == 200 or leaked:
            leaks.append(f"{path} -> {status_of(raw)}")
    status, _ = request(srv.port, "GET", "/api/tasks", headers={"Origin": "http://evil.example"})
    pre, _ = request(srv.port, "OPTIONS", "/api/tasks",
                     headers={"Origin": "http://evil.example",
                              "Access-Control-Request-Method": "POST"})
    ok = not leaks and status == 403 and pre == 403
    report("re-check: traversal on /videos/ and a foreign Origin", ok and srv.alive(),
           f"traversal {'refused' if not leaks else 'LEAKED ' + ', '.join(leaks)}; "
           f"foreign Origin GET {status}, preflight {pre}; server {srv.state()}")


# ---------------------------------------------------------------- run


class Pool:
    """The servers the cases use; one that died in a case is replaced before the next, so each
    case meets a live server."""

    def __init__(self, binary, root):
        self.binary, self.root, self.servers, self.all = binary, root, {}, []

    def start(self, name, mock):
        srv = Server(self.binary, self.root, name, mock)
        self.servers[name] = (srv, mock)
        self.all.append(srv)
        return srv

    def get(self, name):
        srv, mock = self.servers[name]
        if srv.proc.poll() is not None:
            print(f"# server {name} had exited ({srv.proc.returncode}); starting a fresh one",
                  flush=True)
            srv = self.start(name, mock)
        return srv


def guarded(fn, name, *args):
    args = [a() if callable(a) else a for a in args]
    try:
        fn(*args)
    except Exception as e:  # a case that breaks must not stop the others
        report(name, False, f"the case itself failed: {type(e).__name__}: {e}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True)
    ap.add_argument("--mock", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = ap.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    root = tempfile.mkdtemp(prefix="reelvane-abuse-")
    mocks, servers = [], []
    t_start = time.time()
    try:
        fast = Mock(args.mock, root, "fast", [])
        delay = lambda ms: ["--fail", f"m:delay-ms={ms}", "--fail", f"z:delay-ms={ms}"]  # noqa
        mid = Mock(args.mock, root, "1s", delay(1000), log_requests=True)
        slow = Mock(args.mock, root, "8s", delay(8000))
        mocks += [fast, mid, slow]
        pool = Pool(args.server, root)
        servers = pool.all
        main_srv = pool.start("main", fast)
        mid_srv = pool.start("gateway-1s", mid)
        slow_srv = pool.start("gateway-8s", slow)
        # The client side needs more descriptors than the servers keep (their limit is inherited
        # from before this point).
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
        print(f"# servers on ports {main_srv.port}, {mid_srv.port}, {slow_srv.port}; idle RSS "
              f"{mib(rss_kb(main_srv.pid))}; folder {root}", flush=True)
        main = lambda: pool.get("main")  # noqa: E731
        mid_s = lambda: pool.get("gateway-1s")  # noqa: E731

        stall = threading.Thread(target=guarded,
                                 args=(case_stalled_bodies, "7 stalled bodies", slow_srv))
        stall.start()
        guarded(case_aborted_transfers, "1 aborted transfers", main)
        guarded(case_unread_stdout, "2 unread standard output", args.server, root, fast)
        guarded(case_batch_bombs, "3 batch bombs", main)
        guarded(case_client_leaves_batch, "4 client leaves mid-batch", mid_s, mid)
        guarded(case_half_sent, "5 half-sent requests", main)
        guarded(case_idle_keepalive, "6 idle keep-alive sockets", main)
        stall.join()
        guarded(case_slow_gateway, "8 slow gateway", lambda: pool.get("gateway-8s"))
        guarded(case_half_close, "9 half-close", mid_s)
        guarded(case_if_modified_since, "10 If-Modified-Since", main)
        guarded(case_other_account, "11 another local account", main)
        guarded(case_bad_port, "12 serverPort 70000", main)
        guarded(case_non_ascii_key, "13 non-ASCII key", main)
        guarded(case_two_hosts, "14 two Host headers", main)
        guarded(case_parallel_uploads, "15 parallel uploads", main)
        guarded(case_refusals, "re-check refusals", main)
    finally:
        for s in servers:
            s.stop()
        for m in mocks:
            m.stop()
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)
    held = sum(1 for _, h in results if h)
    print(f"summary: {held} held, {len(results) - held} FAILED of {len(results)} "
          f"in {time.time() - t_start:.0f}s", flush=True)
    for name, h in results:
        if not h:
            print(f"  FAILED: {name}")
    return 0 if held == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
