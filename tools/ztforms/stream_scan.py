"""Reads a saved file the way a curious reader of its bytes would: every stream of
every object found in the bytes decoded, whether anything references it or not, older
revisions and object streams included, and the strings in them decoded too, also as
the codes a font's ToUnicode CMap gives each letter (subset fonts of office programs
and TeX write no letter as itself). The redaction checks ask it which marked words are
still anywhere in a file.

    words_left(path, words) -> the words found, each with where it was found
"""
import bisect
import re
import zlib

from checks import without_dates

_OBJECT = re.compile(rb"(\d+)\s+(\d+)\s+obj\b")
_STREAM = re.compile(rb"stream(?:\r\n|\n|\r)")
_FILTER = re.compile(rb"/Filter\s*(\[[^\]]*\]|/[^\s/\[\]<>()]+)")
_NAME = re.compile(rb"/([^\s/\[\]<>(){}%]+)")
_PREDICTOR = re.compile(rb"/Predictor\s+(\d+)")
_COLUMNS = re.compile(rb"/Columns\s+(\d+)")

_FILTER_NAMES = {
    b"FlateDecode": b"FlateDecode", b"Fl": b"FlateDecode",
    b"ASCIIHexDecode": b"ASCIIHexDecode", b"AHx": b"ASCIIHexDecode",
    b"ASCII85Decode": b"ASCII85Decode", b"A85": b"ASCII85Decode",
    b"LZWDecode": b"LZWDecode", b"LZW": b"LZWDecode",
    b"RunLengthDecode": b"RunLengthDecode", b"RL": b"RunLengthDecode",
}


def _inflate(data):
    """As much as zlib gives of the data, also of a stream cut short or followed by junk."""
    for wbits in (zlib.MAX_WBITS, -zlib.MAX_WBITS):
        inflater = zlib.decompressobj(wbits)
        out = bytearray()
        try:
            for i in range(0, len(data), 4096):
                out += inflater.decompress(data[i:i + 4096])
        except zlib.error:
            pass
        if out:
            return bytes(out)
    return b""


def _ascii_hex(data):
    digits = re.sub(rb"[^0-9A-Fa-f]", b"", data.split(b">")[0])
    if len(digits) % 2:
        digits += b"0"
    return bytes.fromhex(digits.decode())


def _ascii85(data):
    out = bytearray()
    group = []
    for c in data.split(b"~>")[0]:
        if c == ord("z") and not group:
            out += b"\0\0\0\0"
        elif 33 <= c <= 117:
            group.append(c - 33)
            if len(group) == 5:
                value = 0
                for g in group:
                    value = value * 85 + g
                out += (value & 0xFFFFFFFF).to_bytes(4, "big")
                group = []
    if len(group) > 1:
        n = len(group)
        value = 0
        for g in group + [84] * (5 - n):
            value = value * 85 + g
        out += (value & 0xFFFFFFFF).to_bytes(4, "big")[:n - 1]
    return bytes(out)


def _lzw(data):
    out = bytearray()
    table = [bytes([i]) for i in range(256)] + [b"", b""]
    bits, value, width, previous = 0, 0, 9, None
    for byte in data:
        value = (value << 8) | byte
        bits += 8
        while bits >= width:
            bits -= width
            code = (value >> bits) & ((1 << width) - 1)
            if code == 256:
                table, width, previous = table[:258], 9, None
                continue
            if code == 257:
                return bytes(out)
            if code < len(table):
                entry = table[code]
            elif previous is not None:
                entry = previous + previous[:1]
            else:
                return bytes(out)
            out += entry
            if previous is not None:
                table.append(previous + entry[:1])
            previous = entry
            if len(table) + 1 >= (1 << width) and width < 12:
                width += 1
    return bytes(out)


def _run_length(data):
    out = bytearray()
    i = 0
    while i < len(data):
        n = data[i]
        if n == 128:
            break
        if n < 128:
            out += data[i + 1:i + 2 + n]
            i += n + 2
        else:
            out += data[i + 1:i + 2] * (257 - n)
            i += 2
    return bytes(out)


def _unpredict(data, dictionary):
    """PNG-predicted rows undone (cross-reference and object streams may use them)."""
    predictor = _PREDICTOR.search(dictionary)
    if not predictor or int(predictor.group(1)) < 10:
        return data
    columns = int(_COLUMNS.search(dictionary).group(1)) if _COLUMNS.search(dictionary) else 1
    out, previous = bytearray(), bytearray(columns)
    for i in range(0, len(data) - columns, columns + 1):
        kind, row = data[i], bytearray(data[i + 1:i + 1 + columns])
        for j in range(columns):
            left = row[j - 1] if j else 0
            if kind == 1:
                row[j] = (row[j] + left) & 0xFF
            elif kind == 2:
                row[j] = (row[j] + previous[j]) & 0xFF
            elif kind == 3:
                row[j] = (row[j] + (left + previous[j]) // 2) & 0xFF
            elif kind == 4:
                up_left = previous[j - 1] if j else 0
                p = left + previous[j] - up_left
                pa, pb, pc = abs(p - left), abs(p - previous[j]), abs(p - up_left)
                row[j] = (row[j] + (left if pa <= pb and pa <= pc else previous[j] if pb <= pc else up_left)) & 0xFF
        out += row
        previous = row
    return bytes(out)


def _decode(data, dictionary):
    """The stream's data through the filters its dictionary names; a filter this reader
    doesn't know (images) ends the chain with what was decoded so far."""
    found = _FILTER.search(dictionary)
    names = _NAME.findall(found.group(1)) if found else []
    for name in names:
        kind = _FILTER_NAMES.get(name)
        if kind == b"FlateDecode":
            data = _unpredict(_inflate(data), dictionary)
        elif kind == b"ASCIIHexDecode":
            data = _ascii_hex(data)
        elif kind == b"ASCII85Decode":
            data = _ascii85(data)
        elif kind == b"LZWDecode":
            data = _unpredict(_lzw(data), dictionary)
        elif kind == b"RunLengthDecode":
            data = _run_length(data)
        else:
            break
    return data


def streams(data):
    """(object number, decoded data) of every stream in the bytes, found by its
    'stream' keyword whatever the cross-reference says; the data runs to 'endstream'."""
    headers = list(_OBJECT.finditer(data))
    starts = [h.start() for h in headers]
    out = []
    for match in _STREAM.finditer(data):
        start = match.end()
        if data[max(0, match.start() - 3):match.start()] == b"end":
            continue
        end = data.find(b"endstream", start)
        if end < 0:
            end = len(data)
        at = bisect.bisect_left(starts, match.start()) - 1
        header = headers[at] if at >= 0 else None
        begin = header.end() if header else max(0, match.start() - 4096)
        dictionary = data[begin:match.start()]
        number = int(header.group(1)) if header else None
        out.append((number, _decode(data[start:end], dictionary)))
    return out


_ESCAPES = {ord("n"): b"\n", ord("r"): b"\r", ord("t"): b"\t", ord("b"): b"\b", ord("f"): b"\f"}


def strings(data):
    """The text of every literal and hex string in the bytes, one after another with
    nothing between them: the pieces of a TJ array read as one word."""
    out = bytearray()
    i, n = 0, len(data)
    while i < n:
        c = data[i]
        if c == ord("%"):
            while i < n and data[i] not in b"\r\n":
                i += 1
        elif c == ord("("):
            depth, i = 1, i + 1
            while i < n and depth:
                c = data[i]
                if c == ord("\\") and i + 1 < n:
                    e = data[i + 1]
                    if ord("0") <= e <= ord("7"):
                        digits = re.match(rb"[0-7]{1,3}", data[i + 1:i + 4]).group(0)
                        out.append(int(digits, 8) & 0xFF)
                        i += 1 + len(digits)
                        continue
                    out += _ESCAPES.get(e, bytes([e]) if e not in b"\r\n" else b"")
                    i += 2
                    continue
                if c == ord("("):
                    depth += 1
                elif c == ord(")"):
                    depth -= 1
                    if not depth:
                        break
                out.append(c)
                i += 1
        elif c == ord("<") and i + 1 < n and data[i + 1] != ord("<"):
            end = data.find(b">", i)
            if end < 0:
                break
            out += _ascii_hex(data[i + 1:end])
            i = end
        i += 1
    return bytes(out)


_BFCHAR = re.compile(rb"beginbfchar(.*?)endbfchar", re.S)
_BFRANGE = re.compile(rb"beginbfrange(.*?)endbfrange", re.S)
_HEX_OR_ARRAY = re.compile(rb"<([0-9A-Fa-f\s]*)>|\[([^\]]*)\]")


def _hex(text):
    return bytes.fromhex(re.sub(rb"\s", b"", text).decode() + ("0" if len(re.sub(rb"\s", b"", text)) % 2 else ""))


def _char(utf16):
    """The one character a ToUnicode destination gives, else None (a ligature, nothing)."""
    try:
        text = utf16.decode("utf-16-be")
    except UnicodeDecodeError:
        return None
    return text if len(text) == 1 else None


def to_unicode_codes(blob):
    """{character: [codes as bytes]} of a ToUnicode CMap (its bfchar and bfrange lines)."""
    out = {}

    def add(code, utf16):
        char = _char(utf16)
        if char is not None and len(out.setdefault(char, [])) < 4:
            out[char].append(code)
    for section in _BFCHAR.findall(blob):
        tokens = [m.group(1) for m in _HEX_OR_ARRAY.finditer(section) if m.group(1) is not None]
        for src, dst in zip(tokens[0::2], tokens[1::2]):
            add(_hex(src), _hex(dst))
    for section in _BFRANGE.findall(blob):
        items = list(_HEX_OR_ARRAY.finditer(section))
        for i in range(0, len(items) - 2, 3):
            low, high, dst = items[i].group(1), items[i + 1].group(1), items[i + 2]
            if low is None or high is None:
                break
            low_code, high_code = _hex(low), _hex(high)
            first, last = int.from_bytes(low_code, "big"), int.from_bytes(high_code, "big")
            if last < first or last - first > 65535:
                continue
            width = len(low_code)
            if dst.group(1) is not None:
                base = _hex(dst.group(1))
                for k in range(last - first + 1):
                    target = (int.from_bytes(base, "big") + k).to_bytes(len(base), "big")
                    add((first + k).to_bytes(width, "big"), target)
            else:
                for k, m in enumerate(_HEX_OR_ARRAY.finditer(dst.group(2))):
                    if m.group(1) is not None and first + k <= last:
                        add((first + k).to_bytes(width, "big"), _hex(m.group(1)))
    return out


def _encoded(word, cmaps):
    """The word's codes through each ToUnicode CMap that has all its letters (a few
    choices where a letter has several codes)."""
    out = []
    for codes in cmaps:
        if not all(c in codes for c in word):
            continue
        choices = [b""]
        for c in word:
            choices = [so_far + code for so_far in choices for code in codes[c]][:8]
        out += choices
    return out


def _forms(word):
    """The word as bytes and as big-endian UTF-16 (text strings, two-byte fonts)."""
    if isinstance(word, bytes):
        return [word]
    return [word.encode("latin-1"), word.encode("utf-16-be")]


def words_left(path, words):
    """{word: where} for each word still in the file: its raw bytes, any stream
    decoded, or the strings of either (date strings left out: a file saved at 17:47:11
    holds the digits 174711). Words are texts, or bytes as a font's codes give them."""
    with open(path, "rb") as f:
        data = f.read()
    pieces = [("the raw bytes", data)]
    for number, decoded in streams(data):
        pieces.append(("the stream of object %s" % number, decoded))
    cmaps = [to_unicode_codes(blob) for _, blob in pieces[1:] if b"beginbfchar" in blob or b"beginbfrange" in blob]
    forms = {word: _forms(word) for word in words}
    encoded = {word: _encoded(word, cmaps) for word in words if isinstance(word, str)}
    found = {}
    for where, blob in pieces:
        blob = without_dates(blob)
        shown = strings(blob)
        for word in words:
            if word in found:
                continue
            if any(form in text for text in (blob, shown) for form in forms[word]):
                found[word] = where
            elif any(codes in shown for codes in encoded.get(word, ())):
                found[word] = where + " (through a font's ToUnicode)"
    return found
