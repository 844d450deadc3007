#!/usr/bin/env python3
"""Checks the include graph of the game's folders against their layer order.

Each folder is a layer; a file may include its own folder and the folders below it, never one
above. The order, lowest first:

    platform < core < combat < player < level < flow < app

and inside app/, lowest first: app/scene/ (the scene assembly) < app/modes/ (the run modes) <
app/reports/ (the designers' reports) < app/ itself (the entries).

It also refuses:
- a circle of includes between folders, subfolders counted apart;
- a backend header (platform/desktop/, platform/web/, platform/headless/, <emscripten...>,
  <SDL...>) in app/ or anywhere above platform/;
- a backend header in platform/ outside the backend folders, or one backend's header in
  another's folder (desktop and headless are built together and may include each other).

Prints one line per offence, `file:line: from -> to: "header"`, and exits 1 when there is one,
2 when SOURCE_DIR holds none of the folders, 0 otherwise.

Usage: tools/check_includes.py [SOURCE_DIR]   (default: the folder above this one)
"""
import os
import re
import sys

LAYERS = ["platform", "core", "combat", "player", "level", "flow", "app"]
# The layers inside a folder, lowest first; "" is the folder's own files.
SUBLAYERS = {"app": ["scene", "modes", "reports", ""]}
BACKENDS = ["desktop", "web", "headless"]
# Backends linked into the same build, which may use each other's headers.
BUILT_TOGETHER = [{"desktop", "headless"}]
# System headers that belong to one backend.
SYSTEM_BACKEND = [(re.compile(r"^emscripten(\.h|/)"), "web"), (re.compile(r"^SDL"), "desktop")]
# Headers the build makes, by the folder that holds their template.
GENERATED = {"build_config.h": "platform/build_config.h"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    top = path.split("/", 1)[0]
    return top if top in LAYERS else None


def sublayer_of(path):
    """(folder, index of its sub-layer) for a file in a folder with sub-layers, else None."""
    parts = path.split("/")
    order = SUBLAYERS.get(parts[0])
    if order is None:
        return None
    sub = parts[1] if len(parts) > 2 else ""
    return (parts[0], order.index(sub)) if sub in order else None


def backend_of(path):
    """The backend whose folder holds path (a repository path), or None."""
    parts = path.split("/")
    if len(parts) > 2 and parts[0] == "platform" and parts[1] in BACKENDS:
        return parts[1]
    return None


def together(a, b):
    return a == b or any(a in group and b in group for group in BUILT_TOGETHER)


def resolve(root, source, name):
    """The repository path a quoted include names: beside the including file first, as the
    compiler looks, then from the source root (the include path of every target)."""
    if name in GENERATED:
        return GENERATED[name]
    beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return os.path.normpath(name)


def source_files(root):
    for layer in LAYERS:
        for folder, dirs, files in os.walk(os.path.join(root, layer)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, f), root).replace(os.sep, "/")


def strongly_connected(graph):
    """Tarjan's components of a {node: set(node)} graph, each as a sorted list."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            found.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def main():
    args = [a for a in sys.argv[1:] if a != "--subfolders"]  # subfolders always count apart now
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    files = list(source_files(root))
    if not files:
        print(f"check_includes: no sources of {', '.join(LAYERS)} under {root}", file=sys.stderr)
        return 2
    offences = []
    folder_graph = {}  # folder -> {folder: first (file, line, header) that includes it}
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        src_layer, src_backend = layer_of(path), backend_of(path)
        src_folder = os.path.dirname(path)
        for number, text in enumerate(lines, 1):
            m = INCLUDE.match(text)
            if not m:
                continue
            quoted, name = m.group(1) == '"', m.group(2)
            where = f"{path}:{number}"
            if quoted:
                target = resolve(root, path, name)
                dst_layer, dst_backend = layer_of(target), backend_of(target)
                if dst_layer is None:
                    continue
                if LAYERS.index(dst_layer) > LAYERS.index(src_layer):
                    offences.append(f'{where}: {src_layer} -> {dst_layer}: "{name}" (a folder above its own)')
                src_sub, dst_sub = sublayer_of(path), sublayer_of(target)
                if src_sub and dst_sub and src_sub[0] == dst_sub[0] and dst_sub[1] > src_sub[1]:
                    offences.append(f'{where}: {os.path.dirname(path)} -> {os.path.dirname(target)}: "{name}" '
                                    "(a subfolder above its own)")
                dst_folder = os.path.dirname(target)
                if dst_folder != src_folder:
                    folder_graph.setdefault(src_folder, {}).setdefault(dst_folder, (where, name))
                shown = f'"{name}"'
            else:
                dst_backend = next((b for pattern, b in SYSTEM_BACKEND if pattern.match(name)), None)
                shown = f"<{name}>"
            if dst_backend is None:
                continue
            if src_layer != "platform":
                offences.append(f"{where}: {src_layer} -> platform/{dst_backend}: {shown} (a backend header above platform/)")
            elif src_backend is None:
                offences.append(f"{where}: platform -> platform/{dst_backend}: {shown} (a backend header outside the backend folders)")
            elif not together(src_backend, dst_backend):
                offences.append(f"{where}: platform/{src_backend} -> platform/{dst_backend}: {shown} (another backend's header)")

    for component in strongly_connected({k: set(v) for k, v in folder_graph.items()}):
        if len(component) < 2:
            continue
        members = set(component)
        arrows = [f"{a} -> {b} ({folder_graph[a][b][0]})"
                  for a in component for b in sorted(folder_graph.get(a, {})) if b in members]
        offences.append(f"circle between {', '.join(component)}: " + "; ".join(arrows))

    for line in offences:
        print(line)
    if offences:
        print(f"check_includes: {len(offences)} offences (layer order: {' < '.join(LAYERS)})", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
