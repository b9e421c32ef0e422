"""Compact, stable JSON layout for scene files: short values stay on one line, long ones break."""
import json

WIDTH = 110


def dumps(value, indent=0, lead=0):
    """`lead` is what stands before the value on its first line (a key)."""
    flat = json.dumps(value, ensure_ascii=False)
    if len(flat) + indent + lead <= WIDTH or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            key = json.dumps(k, ensure_ascii=False) + ": "
            items.append(pad + key + dumps(v, indent + 2, len(key)))
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    # Lists of numbers wrap like text rather than one number a line.
    if all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value):
        lines, line = [], []
        for v in value:
            piece = json.dumps(v)
            if line and len(pad) + len(", ".join(line + [piece])) > WIDTH:
                lines.append(", ".join(line))
                line = []
            line.append(piece)
        lines.append(", ".join(line))
        return "[\n" + ",\n".join(pad + l for l in lines) + "\n" + " " * indent + "]"
    return "[\n" + ",\n".join(pad + dumps(v, indent + 2) for v in value) + "\n" + " " * indent + "]"


def write(path, value):
    with open(path, "w", encoding="utf-8") as f:
        f.write(dumps(value) + "\n")
