# Reads one Internet message with Python's email package and prints what it
# found, one "key base64(value)" line per item, for the C++ tests to compare.
import base64
import email
import re
import sys
import urllib.parse
from email import policy


def out(key, value):
    if isinstance(value, str):
        value = value.encode("utf-8", "surrogateescape")
    print(key, base64.b64encode(value or b"").decode("ascii"))


msg = email.message_from_bytes(open(sys.argv[1], "rb").read(), policy=policy.default)
for defect in msg.defects:
    out("defect", type(defect).__name__)
for name, value in msg.items():
    for defect in getattr(value, "defects", ()):
        out("defect", name + ": " + type(defect).__name__)
for name, value in msg.items():
    out("header", name + ": " + str(value))
for part in msg.walk():
    out("tree", part.get_content_type())
# The mailto: of List-Unsubscribe taken apart as RFC 6068 reads it ("+"
# stays a plus): "unsubscribe-to" and one "unsubscribe-NAME" per field.
if msg["List-Unsubscribe"] is not None:
    for url in re.findall(r"<([^>]*)>", str(msg["List-Unsubscribe"])):
        parts = urllib.parse.urlsplit(url)
        if parts.scheme != "mailto":
            continue
        out("unsubscribe-to", urllib.parse.unquote(parts.path))
        for field in parts.query.split("&") if parts.query else ():
            name, _, value = field.partition("=")
            out("unsubscribe-" + urllib.parse.unquote(name).lower(), urllib.parse.unquote(value))
if msg["From"] is not None:
    a = msg["From"].addresses[0]
    out("from", a.display_name + " <" + a.addr_spec + ">")
for header, key in (("To", "to"), ("Cc", "cc"), ("Bcc", "bcc")):
    if msg[header] is not None:
        for a in msg[header].addresses:
            out(key, a.display_name + " <" + a.addr_spec + ">")
out("subject", str(msg["Subject"] or ""))
out("date", "yes" if msg["Date"] is not None and msg["Date"].datetime is not None else "")
out("message-id", str(msg["Message-ID"] or ""))
body = msg.get_body(preferencelist=("plain", "html"))
if body is not None and body.get_content_disposition() != "attachment":
    out("body", body.get_content())
    out("body-type", body.get_content_type())
    out("body-charset", body.get_param("charset") or "")


def leaves(part):
    if part.get_content_type() in ("message/rfc822", "message/delivery-status"):
        yield part
    elif part.is_multipart():
        for sub in part.get_payload():
            yield from leaves(sub)
    else:
        yield part


for part in leaves(msg):
    if part is body:
        continue
    out("part", part.get_content_type() + "\t" + (part.get_filename() or ""))
    out("part-charset", part.get_param("charset") or "")
    out("part-cte", part.get("Content-Transfer-Encoding", ""))
    if part.get_content_type() == "message/rfc822":
        out("part-data", part.get_payload(0).as_bytes())
    elif part.get_content_type() == "message/delivery-status":
        # One item per group of fields, "name: value" lines as Python read them.
        for block in part.get_payload():
            out("dsn-group", "\n".join(k + ": " + str(v) for k, v in block.items()))
    else:
        out("part-data", part.get_payload(decode=True))
