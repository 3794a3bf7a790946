#!/usr/bin/python3
"""Draws Hopper's pictures and writes its level as documents of the IDE's
project (hopper.kpr): the source pictures under Images, the sprite documents
under Sprites, the tile map under Maps; the tune is Music/theme.kms. The
IDE's resource build turns them into what the game loads from Build/Flash:

    assets/make_assets.py
    KIVO_HOPPER_REFRESH=1 build/tests/test_ide_resources \
        --gtest_filter='HopperProject*'

(KivoIDE's Compile on hopper.kpr runs the same build.) Everything is drawn here in code; the documents and the built files are
committed, so the game runs without this script or the build.
"""

import json
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.normpath(os.path.join(HERE, ".."))
KEY = (255, 0, 255)          # colour key: transparent in every sprite sheet
KEY_INT = 0xFF00FF
TILE = 16


# Node ids of the project: 0-5 its folders, then one a file.
IDS = {}
# The sources, under Code, the main file first.
CODE = ("Code\\main.kvo", "Code\\actors.kvo", "Code\\level.kvo")


def node_id(relative):
    return IDS.setdefault(relative, 6 + len(IDS))


def save_png(img, name):
    """A source picture under Images."""
    img.convert("RGB").save(os.path.join(PROJECT, "Images", name + ".png"), "PNG")
    return img.size


def save_doc(folder, name, data):
    with open(os.path.join(PROJECT, folder, name), "w", newline="\n") as f:
        json.dump(data, f, indent=2)
        f.write("\n")


SPRITES = []   # (name, picture id, fps, collider)


def sprite(name, size, frames, fps, **collider):
    """A sprite document: its frames are regions of the picture, top to bottom,
    in the one-line form the IDE's sprite document writes (every member in its
    order, no final line break), so that the IDE resaves it byte for byte."""
    w, h = size
    image = "Images\\" + name + ".png"
    image_id = node_id(image)
    sheet_w, sheet_h = Image.open(os.path.join(PROJECT, "Images", name + ".png")).size
    anim = {"fps": fps, "alignment": 0, "isTransparent": True, "backgroundColor": KEY_INT,
            "gridWidth": 16, "gridHeight": 16, "gridPadX": 0, "gridPadY": 0,
            "loop": True, "yoyo": False, "hasPivot": False, "pivotX": 0, "pivotY": 0,
            "colliderType": 0, "colliderX": 0, "colliderY": 0, "colliderW": 0, "colliderH": 0, "colliderR": 0,
            "trim": False}
    anim.update(collider)
    doc = {"version": 1, "imageNodeID": image_id, "imageRelativePath": image,
           "sourceWidth": sheet_w, "sourceHeight": sheet_h, "animation": anim,
           "regions": [{"x": 0, "y": i * h, "width": w, "height": h} for i in range(frames)]}
    with open(os.path.join(PROJECT, "Sprites", name + ".spr"), "w", encoding="utf-8", newline="\n") as f:
        f.write(json.dumps(doc, separators=(",", ":"), ensure_ascii=False))
    SPRITES.append((name, image_id, fps))


def sheet(name, w, h, frames, fps, draw_frame, **collider):
    """A sheet sprite: frames stacked top to bottom in one picture."""
    img = Image.new("RGB", (w, h * frames), KEY)
    d = ImageDraw.Draw(img)
    for i in range(frames):
        draw_frame(d, 0, i * h, i)
    save_png(img, name)
    sprite(name, (w, h), frames, fps, **collider)


# --- the hero: a round little hopper in a red cap ---------------------------
SKIN = (255, 204, 153)
CAP = (214, 40, 40)
SHIRT = (40, 90, 200)
BOOT = (90, 50, 20)


def hero_body(d, x, y, legs, arms_up=False, blink=False):
    d.rectangle([x + 4, y + 1, x + 11, y + 3], fill=CAP)            # cap
    d.rectangle([x + 10, y + 3, x + 13, y + 4], fill=CAP)           # peak
    d.rectangle([x + 4, y + 4, x + 11, y + 8], fill=SKIN)           # face
    if not blink:
        d.point([(x + 9, y + 5), (x + 9, y + 6)], fill=(0, 0, 0))   # eye
    d.rectangle([x + 4, y + 9, x + 11, y + 12], fill=SHIRT)         # body
    if arms_up:
        d.rectangle([x + 2, y + 6, x + 3, y + 9], fill=SKIN)
        d.rectangle([x + 12, y + 6, x + 13, y + 9], fill=SKIN)
    else:
        d.rectangle([x + 2, y + 9, x + 3, y + 11], fill=SKIN)
        d.rectangle([x + 12, y + 9, x + 13, y + 11], fill=SKIN)
    for lx, ly in legs:                                             # boots
        d.rectangle([x + lx, y + ly, x + lx + 2, y + 15], fill=BOOT)


def hero_idle(d, x, y, i):
    hero_body(d, x, y, [(4, 13), (9, 13)], blink=(i == 1))


def hero_run(d, x, y, i):
    legs = [[(3, 13), (10, 13)], [(5, 13), (8, 14)], [(7, 13), (7, 13)], [(8, 14), (5, 13)]][i]
    hero_body(d, x, y, legs)


def hero_jump(d, x, y, i):
    hero_body(d, x, y, [(3, 12), (10, 13)], arms_up=True)


def hero_frame(d, x, y, i):
    if i < 2:
        hero_idle(d, x, y, i)
    elif i < 6:
        hero_run(d, x, y, i - 2)
    else:
        hero_jump(d, x, y, 0)


# --- coin, slime, moving platform -------------------------------------------
def coin(d, x, y, i):
    half = [5, 3, 1, 3][i]
    d.ellipse([x + 6 - half, y + 1, x + 5 + half, y + 10], fill=(255, 200, 0), outline=(180, 120, 0))
    if half > 1:
        d.line([x + 6, y + 3, x + 6, y + 8], fill=(255, 240, 150))


def slime(d, x, y, i):
    top = 2 if i == 0 else 4
    d.ellipse([x + 1, y + top, x + 14, y + 13 + (0 if i == 0 else 0)], fill=(60, 180, 60), outline=(20, 90, 20))
    d.rectangle([x + 1, y + 9, x + 14, y + 11], fill=(60, 180, 60))
    d.point([(x + 5, y + top + 4), (x + 10, y + top + 4)], fill=(0, 0, 0))


def platform_picture():
    img = Image.new("RGB", (48, 8), KEY)
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, 47, 7], fill=(150, 150, 170), outline=(70, 70, 90))
    for bx in range(6, 48, 12):
        d.point([(bx, 3), (bx, 4)], fill=(70, 70, 90))
    return img


# --- tileset -------------------------------------------------------------------
# 0 sky (empty), 1 grass, 2 dirt, 3 brick, 4 one-way plank, 5 pole, 6 flag,
# 7 bush, 8 cloud.
def tileset():
    img = Image.new("RGB", (TILE * 9, TILE), KEY)
    d = ImageDraw.Draw(img)

    def at(n):
        return n * TILE

    x = at(1)
    d.rectangle([x, 0, x + 15, 15], fill=(150, 90, 40))
    d.rectangle([x, 0, x + 15, 4], fill=(70, 180, 50))
    for gx in range(0, 16, 4):
        d.point([(x + gx + 1, 5), (x + gx + 2, 5)], fill=(70, 180, 50))
    x = at(2)
    d.rectangle([x, 0, x + 15, 15], fill=(150, 90, 40))
    for px, py in [(3, 3), (10, 6), (5, 11), (13, 13)]:
        d.point([(x + px, py), (x + px + 1, py)], fill=(110, 60, 25))
    x = at(3)
    d.rectangle([x, 0, x + 15, 15], fill=(180, 70, 40))
    for row in range(4):
        d.line([x, row * 4 + 3, x + 15, row * 4 + 3], fill=(100, 40, 20))
        off = 0 if row % 2 == 0 else 4
        for bx in range(off, 16, 8):
            d.line([x + bx, row * 4, x + bx, row * 4 + 3], fill=(100, 40, 20))
    x = at(4)
    d.rectangle([x, 0, x + 15, 5], fill=(190, 140, 70), outline=(110, 70, 30))
    x = at(5)
    d.rectangle([x + 7, 0, x + 8, 15], fill=(220, 220, 220))
    x = at(6)
    d.rectangle([x + 7, 0, x + 8, 15], fill=(220, 220, 220))
    d.polygon([(x + 7, 2), (x, 6), (x + 7, 10)], fill=(230, 30, 30))
    d.ellipse([x + 6, 0, x + 9, 3], fill=(255, 220, 0))
    x = at(7)
    d.ellipse([x, 6, x + 15, 15], fill=(40, 140, 40))
    d.ellipse([x + 3, 3, x + 12, 12], fill=(50, 160, 50))
    x = at(8)
    d.ellipse([x, 5, x + 15, 14], fill=(255, 255, 255))
    d.ellipse([x + 3, 2, x + 12, 11], fill=(255, 255, 255))
    save_png(img, "tiles")


# --- the level: 80 x 13 cells of 16 pixels -----------------------------------
# Values 20 and up mark things the game takes out of the map when it starts:
# 20 coin, 21 slime, 22 the hero's start, 23 a moving platform's left end.
W, H = 80, 13
SKY, GRASS, DIRT, BRICK, PLANK, POLE, FLAG, BUSH, CLOUD = range(9)
COIN, SLIME, START, LIFT = 20, 21, 22, 23


# The cell-value names a new map gets in the tile-map editor.
VALUE_DEFINITIONS = [
    {"id": 0, "name": "Empty", "color": 0x000000, "description": "No value / Passable"},
    {"id": 1, "name": "Wall", "color": 0x0000FF, "description": "Solid blocking wall"},
    {"id": 2, "name": "Water", "color": 0xFF0000, "description": "Water - may slow movement"},
    {"id": 3, "name": "Grass", "color": 0x00FF00, "description": "Grass terrain"},
    {"id": 4, "name": "Lava", "color": 0xFF00FF, "description": "Dangerous lava"},
    {"id": 5, "name": "Spawn", "color": 0x8080FF, "description": "Player spawn point"},
]


def level():
    cells = [[SKY] * W for _ in range(H)]

    def ground(c0, c1):
        for c in range(c0, c1):
            cells[11][c] = GRASS
            cells[12][c] = DIRT

    def column(c, r0, r1, v):
        for r in range(r0, r1):
            cells[r][c] = v

    for c in (0, W - 1):
        column(c, 0, H, BRICK)
    ground(1, 23)
    ground(27, 45)
    ground(48, W - 1)
    for c, r in [(5, 1), (6, 1), (21, 2), (22, 2), (40, 1), (41, 1), (58, 2), (59, 2), (70, 1)]:
        cells[r][c] = CLOUD
    for c in (4, 18, 33, 52, 66):
        cells[10][c] = BUSH
    column(12, 9, 11, BRICK)                       # a block to hop over
    for c in range(30, 35):
        cells[7][c] = PLANK                        # one-way planks
    for c in range(54, 58):
        cells[7][c] = PLANK
    for i, c in enumerate(range(38, 41)):          # a brick stair
        column(c, 10 - i, 11, BRICK)
    column(75, 3, 11, POLE)
    cells[2][75] = FLAG

    cells[10][2] = START
    for c in (6, 7, 8):
        cells[10][c] = COIN
    cells[7][12] = COIN
    for c in range(30, 35, 2):
        cells[6][c] = COIN
    cells[7][25] = COIN                            # over the first pit
    cells[6][47] = COIN                            # over the second
    for c in range(54, 58):
        cells[6][c] = COIN
    cells[10][63] = COIN
    cells[10][16] = SLIME
    cells[10][61] = SLIME
    cells[9][23] = LIFT

    # The tile-map editor's own layout: every member in its order, one array
    # element a line, no final line break.
    doc = {"version": 2, "mode": "tiles", "mapWidth": W, "mapHeight": H, "tileWidth": TILE, "tileHeight": TILE,
           "tilesetNodeID": node_id("Images\\tiles.png"), "backgroundColor": 0, "saveToData": True,
           "tiles": [v for row in cells for v in row], "valueDefinitions": VALUE_DEFINITIONS}
    with open(os.path.join(PROJECT, "Maps", "level.map"), "w", newline="\n") as f:
        f.write(json.dumps(doc, indent=2))


# --- title background and the board's skin ----------------------------------
VIEW_W, VIEW_H = 288, 208


def title():
    img = Image.new("RGB", (VIEW_W, VIEW_H), (92, 148, 252))
    d = ImageDraw.Draw(img)
    for i in range(0, VIEW_H, 8):
        shade = 252 - i // 2
        d.rectangle([0, i, VIEW_W - 1, i + 7], fill=(92, 148 - i // 6, shade))
    d.rectangle([0, 176, VIEW_W - 1, 207], fill=(150, 90, 40))
    d.rectangle([0, 176, VIEW_W - 1, 180], fill=(70, 180, 50))
    for cx in (40, 200):
        d.ellipse([cx, 30, cx + 40, 50], fill=(255, 255, 255))
        d.ellipse([cx + 10, 22, cx + 30, 42], fill=(255, 255, 255))
    d.rectangle([60, 58, 227, 104], fill=(30, 30, 60), outline=(255, 200, 0))
    save_png(img, "title")


def skin():
    img = Image.new("RGB", (320, 240), (40, 44, 52))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([4, 4, 315, 235], radius=14, fill=(58, 64, 76), outline=(90, 98, 112))
    d.rectangle([14, 14, 305, 225], fill=(16, 16, 20))      # the panel's bezel
    for x in (24, 296):                                     # screws
        for y in (8, 230):
            d.ellipse([x - 2, y - 2, x + 2, y + 2], fill=(120, 128, 140))
    save_png(img, "skin")


def folder(i, name):
    return {"id": i, "name": name, "filename": "", "filepathrelative": name, "filesize": 0, "nodetype": 0,
            "metadata": {}}


def file_node(relative, nodetype, metadata):
    name = relative.split("\\")[-1]
    size = os.path.getsize(os.path.join(PROJECT, *relative.split("\\")))
    return {"id": node_id(relative), "name": name, "filename": name, "filepathrelative": relative,
            "filesize": size, "nodetype": nodetype, "metadata": metadata}


def project():
    """hopper.kpr, in the form the IDE's project model writes it."""
    code = [file_node(n, 1, {"IsASTDirty": True}) for n in CODE]
    images = []
    for name in ("title", "skin", "tiles", "hero", "coin", "slime", "lift"):
        w, h = Image.open(os.path.join(PROJECT, "Images", name + ".png")).size
        # Sprite pictures are cut by their sprite; only the others go to the flash.
        keep = name in ("title", "skin", "tiles")
        images.append(file_node("Images\\" + name + ".png", 2,
                                {"Width": w, "Height": h, "PaletteOption": 1, "SaveToData": keep}))
    sprites = [file_node("Sprites\\" + name + ".spr", 3,
                         {"SpriteAlignment": 0, "ZoomFactor": 1.0, "BackgroundColor": KEY_INT, "GridWidth": 16,
                          "GridHeight": 16, "PanX": 0, "PanY": 0, "IsTransparent": True, "FPS": fps,
                          "CellSize": 16, "EditMode": 0, "AnimationStatic": True, "AnimationPosition": 1,
                          "ImageNodeID": image_id})
               for name, image_id, fps in SPRITES]
    maps = [file_node("Maps\\level.map", 4,
                      {"TilemapMode": 0, "TilesetNodeID": node_id("Images\\tiles.png"), "MapWidth": W,
                       "MapHeight": H, "TileWidth": TILE, "TileHeight": TILE, "BackgroundColor": 0,
                       "ZoomFactor": 1.0, "ShowGrid": True})]
    music = [file_node("Music\\theme.kms", 5,
                       {"TickMs": 72, "Volume": 185, "LoopEnabled": True, "LoopStartEvent": 0, "ZoomFactor": 1.0})]
    folders = [folder(i, n) for i, n in enumerate(("Code", "Images", "Sprites", "Maps", "Music", "Scenes"))]
    for f, children in zip(folders[:5], (code, images, sprites, maps, music)):
        f["children"] = children
    doc = {"projectname": "hopper", "description": "Hopper: a small platform game for the board's screen.",
           "mainfilename": CODE[0], "mainfileid": code[0]["id"], "active_esp32_profile_id": "",
           "active_esp32_chip": "ESP32", "target_id": "windows", "line_numbers": True,
           "nodes": folders}
    with open(os.path.join(PROJECT, "hopper.kpr"), "w", newline="\n") as f:
        f.write(json.dumps(doc, separators=(",", ":")))


def main():
    for sub in ("Images", "Sprites", "Maps", "Music"):
        os.makedirs(os.path.join(PROJECT, sub), exist_ok=True)
    # The code keeps the first ids, in the order the project lists it.
    for n in CODE:
        node_id(n)
    # The hero's frames: 0-1 standing, 2-5 running, 6 in the air; the game
    # picks them itself (fps 0). Its collider leaves the arms out.
    sheet("hero", 16, 16, 7, 0, hero_frame, colliderType=1, colliderX=3, colliderY=0, colliderW=10, colliderH=16)
    sheet("coin", 12, 12, 4, 8, coin, colliderType=2, colliderX=6, colliderY=6, colliderR=5)
    sheet("slime", 16, 14, 2, 4, slime, colliderType=1, colliderX=1, colliderY=3, colliderW=14, colliderH=11)
    save_png(platform_picture(), "lift")
    sprite("lift", (48, 8), 1, 0)
    tileset()
    # Id 13 stays free and the project's pictures take theirs before the map
    # names its tileset, so the shipped project keeps every id.
    node_id("")
    for name in ("title", "skin", "tiles"):
        node_id("Images\\" + name + ".png")
    level()
    title()
    skin()
    project()


if __name__ == "__main__":
    main()
