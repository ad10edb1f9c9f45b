"""The caches of made files kept beside the sources (renders, comics
sprites, the town hall's layers, music, the guide's voice): each has a
manifest with a line per file, "name source-hash file-hash", and a file is
made again only when what makes it or the file itself changed."""

import hashlib
import os


def file_hash(path):
    """The SHA-256 of the file's bytes, or None when there is no file."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def read_manifest(path):
    """Name -> (hash of the sources, hash of the made file)."""
    entries = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3:
                    entries[parts[0]] = (parts[1], parts[2])
    return entries


def stale(manifest, hashes, path_of):
    """The names (in `hashes`' order) whose file at `path_of(name)` is missing
    or was not made from the sources hashed as `hashes[name]`."""
    return [name for name in hashes if manifest.get(name) != (hashes[name], file_hash(path_of(name)))]


def write_manifest(path, manifest, names):
    """Writes the entries of `manifest` for `names` (those still made), sorted."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for name in sorted(manifest):
            if name in names:
                f.write(f"{name} {manifest[name][0]} {manifest[name][1]}\n")
