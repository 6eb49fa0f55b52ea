"""Finds the program's tiles through AT-SPI, as a screen reader does, and downloads an entry
with the action of its tile's button. Input from the environment: OVELIN_WALK_ENTRY (the entry),
OVELIN_WALK_TARGET and OVELIN_WALK_SIZE (the file the download must produce). Prints what it
found; exit 0 once the file is there in full."""
import os
import sys
import time

import pyatspi


def find(node, predicate, depth=0):
    if node is None or depth > 30:
        return None
    try:
        if predicate(node):
            return node
        for child in node:
            found = find(child, predicate, depth + 1)
            if found is not None:
                return found
    except Exception:  # an object that went away while we looked
        return None
    return None


def main():
    entry = os.environ["OVELIN_WALK_ENTRY"]
    target = os.environ["OVELIN_WALK_TARGET"]
    size = int(os.environ["OVELIN_WALK_SIZE"])
    wanted = "下载软件 " + entry
    deadline = time.time() + 90
    button = None
    tiles = []
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            tile_list = find(app, lambda n: n.getRoleName() == "list" and n.name == "软件列表" and n.childCount > 0)
            if tile_list is None:
                continue
            tiles = [tile.name for tile in tile_list]
            for tile in tile_list:
                if tile.name == entry and tile.childCount == 1 and tile[0].name == wanted:
                    button = tile[0]
        if button is not None:
            break
        time.sleep(0.5)
    print("tiles:", tiles)
    if button is None:
        print("no button named", wanted)
        return 1
    print("button:", button.name, button.getRoleName())
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    print("actions:", names)
    press = [i for i, name in enumerate(names) if name.lower() == "press"]
    if not press:
        return 1
    action.doAction(press[0])
    print("pressed")
    # aria2 leaves no control file beside a finished download.
    while time.time() < deadline + 60:
        if os.path.exists(target) and not os.path.exists(target + ".aria2") and os.path.getsize(target) == size:
            print("downloaded", target)
            return 0
        time.sleep(0.2)
    print("the download did not finish")
    return 1


sys.exit(main())
