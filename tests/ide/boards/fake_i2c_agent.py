# A driver agent for the tests: speaks "kivo-i2c-agent-v1" as AGENT_MODE
# scripts it, and keeps the request it read beside itself (request.json).
import json, os, sys, time
mode = os.environ.get("AGENT_MODE", "ok")
request = json.loads(sys.stdin.readline())
open(os.path.join(os.path.dirname(__file__), "request.json"), "w").write(json.dumps(request))
out = sys.stdout
def send(text):
    out.write(text); out.flush()
ok = {"ok": True, "result": {"driver_name": "Bmp280", "file_name": "drivers/DRV_BMP280.kvo", "code": "// code",
      "explanation": "Why", "resolved_address": "0x76", "warnings": ["check the pins", "untested"],
      "sources": [{"title": "Datasheet", "url": "http://x", "source_type": "pdf", "confidence": "high"}, 3,
                  {"url": "http://only-url"}], "validation": {"fallback_used": True}}}
if mode == "ok":
    send("@progress Rese"); time.sleep(0.2); send("arching\n@progress Writing\nnoise\n")
    line = json.dumps(ok); send(line[:20]); time.sleep(0.3); send(line[20:] + "\n")
elif mode == "linger":
    send(json.dumps(ok) + "\n"); time.sleep(30)
elif mode == "silent":
    time.sleep(30)
elif mode == "fail":
    send(json.dumps({"ok": False, "error": {"code": "no_datasheet", "message": "No datasheet found"}}) + "\n")
elif mode == "bare_fail":
    send('{"ok": false}\n')
elif mode == "no_result":
    send('{"ok": true}\n')
elif mode == "words":
    send("Traceback: something broke\n")
