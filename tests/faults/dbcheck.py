"""An independent checker of a Mirvalo database directory.

It reads the four files by their record layouts alone (it shares no code with
the program) and says what is wrong with them, and it reduces their content to
a signature that tells a database before a command from one after it.
"""
import os

KAL_LEN, MEMO_LEN, KONT_LEN = 216, 92, 424
KAL_SEPS = [2, 5, 10, 16, 19, 22, 27, 33, 37, 41, 43, 124, 131, 138, 145, 154, 175, 192, 213]
MEMO_SEPS = [80, 82, 89]
KONT_SEPS = [40, 81, 122, 129, 170, 211, 231, 251, 267, 283, 303, 323, 364, 405, 407, 414, 421]
ID_LINE1 = b"NEXT- |NEXT- |NEXT- |\r\n"
ID_LINE2 = b"MEMOID|KONTID|KALID |\r\n"


def _records(data, length, seps, name, problems):
    if len(data) < length:
        problems.append("%s: shorter than its header (%d bytes)" % (name, len(data)))
        return []
    if len(data) % length:
        problems.append("%s: %d bytes are not whole records of %d" % (name, len(data), length))
    recs = [data[i:i + length] for i in range(0, len(data) - len(data) % length, length)]
    for n, r in enumerate(recs):
        bad = [s for s in seps if r[s:s + 1] != b"|"]
        if bad or r[-2:] != b"\r\n":
            problems.append("%s: record %d has no separator at %s" % (name, n, bad or ["CR LF"]))
            break
    return recs


def _number(field, name, problems):
    text = field.decode("latin-1")
    if text.strip() == "":
        return 0
    if not text.isdigit():
        problems.append("%s: not a number: %r" % (name, text))
        return 0
    return int(text)


def read(dirpath):
    """The files of dirpath as (problems, database) with the records parsed."""
    problems = []
    files = {}
    for name in ("next_id.db", "kalender.db", "memo.db", "kontakte.db"):
        path = os.path.join(dirpath, name)
        if not os.path.exists(path):
            problems.append("%s is missing" % name)
            files[name] = None
        else:
            with open(path, "rb") as f:
                files[name] = f.read()
    db = {"kal": [], "memo": [], "kont": [], "counters": None}
    ids = files["next_id.db"]
    if ids is not None:
        if len(ids) != 69 or ids[:23] != ID_LINE1 or ids[23:46] != ID_LINE2 or ids[66:69] != b"|\r\n":
            problems.append("next_id.db: not the three lines of 23 bytes: %r" % ids[:80])
        else:
            db["counters"] = tuple(_number(ids[o:o + 6], "next_id.db", problems) for o in (46, 53, 60))
    if files["kalender.db"] is not None:
        recs = _records(files["kalender.db"], KAL_LEN, KAL_SEPS, "kalender.db", problems)
        if recs and not recs[0].startswith(b"TT|MM|JJJJ|hh:mm|"):
            problems.append("kalender.db: no header")
        for r in recs[1:]:
            db["kal"].append({
                "raw": r,
                "state": r[42:43],
                "memo": _number(r[125:131], "kalender.db MEMOID", problems),
                "kont": _number(r[132:138], "kalender.db KONTID", problems),
                "kal": _number(r[139:145], "kalender.db KALID", problems),
                "secret": r[146:154],
            })
    if files["memo.db"] is not None:
        recs = _records(files["memo.db"], MEMO_LEN, MEMO_SEPS, "memo.db", problems)
        if recs and not recs[0].startswith(b"Memo80"):
            problems.append("memo.db: no header")
        for r in recs[1:]:
            db["memo"].append((_number(r[83:89], "memo.db MEMOID", problems), r[81:82], r[:80]))
    if files["kontakte.db"] is not None:
        recs = _records(files["kontakte.db"], KONT_LEN, KONT_SEPS, "kontakte.db", problems)
        if recs and not recs[0].startswith(b"Name40"):
            problems.append("kontakte.db: no header")
        for r in recs[1:]:
            db["kont"].append({
                "raw": r,
                "state": r[406:407],
                "memo": _number(r[408:414], "kontakte.db MEMOID", problems),
                "kont": _number(r[415:421], "kontakte.db KONTID", problems),
            })
    return problems, db


def only_torn(dirpath):
    """Whether the files' only fault is a last record cut short (a torn append)."""
    problems, _ = read(dirpath)
    return bool(problems) and all("are not whole records" in p for p in problems)


def memo_text(db, memo_id, cache=None):
    if cache is None:
        cache = {}
        for mid, state, chunk in db["memo"]:
            cache.setdefault(mid, []).append((state, chunk))
    text = b""
    for state, chunk in cache.get(memo_id, []):
        if state == b"X":
            break
        text += chunk
    return text.rstrip(b" \x00\r\n")


def check(db):
    """Problems of the ids, counters and memo chains."""
    problems = []
    kal_ids = [r["kal"] for r in db["kal"]]
    if len(set(kal_ids)) != len(kal_ids):
        problems.append("KALID given twice")
    kont_ids = [r["kont"] for r in db["kont"]]
    if len(set(kont_ids)) != len(kont_ids):
        problems.append("KONTID given twice")
    owners = [r["memo"] for r in db["kal"] + db["kont"] if r["memo"] > 0]
    if len(set(owners)) != len(owners):
        problems.append("a memo chain shared by two records")
    chains = {}
    for mid, state, chunk in db["memo"]:
        chains.setdefault(mid, []).append((state, chunk))
    for mid in owners:
        if not chains.get(mid) or chains[mid][0][0] == b"X":
            problems.append("memo chain %d is not readable" % mid)
            break
    if db["counters"] is not None:
        memo_c, kont_c, kal_c = db["counters"]
        top_memo = max(owners + [m for m, _, _ in db["memo"]] + [0])
        top_kont = max(kont_ids + [r["kont"] for r in db["kal"]] + [0])
        top_kal = max(kal_ids + [0])
        if memo_c <= top_memo or kont_c <= top_kont or kal_c <= top_kal:
            problems.append("a counter is not above the ids: %s vs %s" % (db["counters"], (top_memo, top_kont, top_kal)))
    return problems


def signature(db, blind_secret=False, live_only=False):
    """What the records hold, without the ids a rebuild renews (KALID, MEMOID)."""
    cache = {}
    for mid, state, chunk in db["memo"]:
        cache.setdefault(mid, []).append((state, chunk))
    kal = []
    for r in db["kal"]:
        if live_only and r["state"] == b"L":
            continue
        raw = r["raw"]
        body = raw[:125] + raw[132:139] + raw[146:213]
        memo = memo_text(db, r["memo"], cache) if r["memo"] else b""
        if blind_secret and r["secret"].strip():
            body = raw[:44] + raw[132:139] + raw[146:154]
            memo = b"*" if memo else b""
        kal.append(body + b"#" + memo)
    kont = []
    for r in db["kont"]:
        if live_only and r["state"] != b"A":
            continue
        raw = r["raw"]
        memo = memo_text(db, r["memo"], cache) if r["memo"] else b""
        kont.append(raw[:408] + raw[415:421] + b"#" + memo)
    return (tuple(sorted(kal)), tuple(sorted(kont)))


def with_secret(sig, old_secret, new_secret):
    """A blind signature with one password's check value exchanged for another's."""
    kal = []
    for body in sig[0]:
        if body[51:59] == old_secret:
            body = body[:51] + new_secret + body[59:]
            if new_secret.strip() == b"":
                body = None  # deciphered: the text is plain now
        kal.append(body)
    return kal
