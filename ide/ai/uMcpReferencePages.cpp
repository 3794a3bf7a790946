// The guide pages of the reference tool. Every block fenced with ```kvo is a
// whole program that KivoCompiler accepts (the tests compile each one); code
// that is wrong on purpose is written in the text, never in such a block.
#include "ai/uMcpReference.h"

// Holds three Markdown guide pages as string constants: the KIVO language, the code of a game made
// with scenes, and the way a game is made in the IDE. The pages lean on one another: the game page
// sends its reader to the scenes page for the main file, and the sample there uses the syntax that
// the language page explains. No page is built from live data, so a change to the language, to the
// generated scene code or to a tool name has to be carried into the text by hand. Being constants
// initialised from literals, the pages can be read at any time, even during static initialisation.
const char* const kMcpLanguagePage = R"PAGE(# KIVO in one page
KIVO is a language of its own. It is not Lua, Python or JavaScript, even where it looks like one of them: write it as this page shows, not as you remember another language. Source files end in .kvo. There is no main function: the main file runs from its first line to its last. Indentation is free, and semicolons at the end of a statement are optional (but see the pitfalls on ++ and --).

## A program
```kvo
use Math
import "enemy.kvo";

const SPEED = 3;
var score = 0;

func addPoints(points)
  score = score + points;
  return score;
end

addPoints(SPEED * 2);
println("score: ", score, " root: ", Math.sqrt(16));
```
- The usual order: `use` lines, `import` lines, constants, variables, functions and classes, then the code that runs.
- `use Name` opens a VM module (Display, Draw, Input, Math...). Without it the program still compiles, but it stops with ERR_MODULE_NOT_FOUND at the first call into the module.
- `import "file.kvo"` brings in another source file. Its path is relative to the file that imports it. An imported file runs before the file that imports it, wherever the import line stands, and imports run in the order they are written; a file imported twice is read once.
- A function exists from the line where it is declared: calling it from an earlier line stops the program with "Undefined variable". Declare functions and classes before the code that calls them.
- Names are ASCII letters, digits and _, not starting with a digit: no accented letters. `ref`, `on` and `off` are reserved words, and so are all the keywords (`type`, `in`, `do`, `exit`...).
- Comments are // to the end of the line.

## Values
```kvo
var count = 42;
var mask = 0xFF;
var ratio = 0.75;
var name = "player";
var other = 'single quotes work too';
var alive = true;
var nothing = nil;
var list = [1, 2, 3];
var ages = {"ada": 36, "bob": 41};
var grid[4][3];
list.append(4);
ages["eve"] = 29;
grid[1][2] = 7;
println(len(list), " ", ages["eve"], " ", grid[1][2], " ", count + mask);
```
- Integers (also in hexadecimal, 0x1F), decimals, strings in double or single quotes, true and false, nil.
- Lists `[...]` grow and shrink; maps `{"key": value}` are read and written with `m["key"]`; `var grid[4][3]` declares a fixed-size array (every cell starts at 0).
- A variable declared without a value (`var n;`) holds 0, not nil.
- The methods of each kind of value are on the native-type pages: reference with name "String", "List", "Map", "Array", "Integer", "Float".

## Blocks: every block closes with end
```kvo
var n = 7;
if (n < 0) then
  println("negative");
elsif (n == 0) then
  println("zero");
else
  println("positive");
end

switch (n)
  case 1, 7:
    println("one or seven");
  case 2:
    println("two");
  default:
    println("other");
end

for (var i = 0; i < 3; i++)
  if (i == 1) then
    continue;
  end
  println(i);
end

foreach (var word in ["a", "b"])
  println(word);
end

var k = 0;
while (k < 3)
  k++;
end
until (k == 0)
  k--;
end
```
- `if (...) then`, `elsif (...) then` (spelt elsif: not elseif, not else if), `else`, and one `end` for the whole chain.
- The whole condition stands inside one pair of parentheses: `if (a > 0 and b > 0) then`, not `if (a > 0) and (b > 0) then`.
- `switch` compares with each `case` (several values separated by commas) and runs one arm only: there is no fall-through and no `break` in a switch. `default` takes the rest.
- `for (init; condition; step)`, `foreach (var x in collection)`, `while (condition)` (repeats while it is true) and `until (condition)` (repeats while it is false, testing first). There is no `repeat`, no `do` and no `loop`. `break` and `continue` work in the loops.

## Functions, classes, structs, enums
```kvo
func area(w, h)
  return w * h;
end

var twice = fn(n): return n * 2; end;

class Shape
  def init(name)
    this.name = name;
  end
  def describe()
    return this.name + " of area " + this.area().toString();
  end
  def area()
    return 0;
  end
end

class Square : Shape
  def init(side)
    super.init("square");
    this.side = side;
  end
  def area()
    return this.side * this.side;
  end
end

struct Point
  var x = 0, y = 0
end

enum Dir
  UP, DOWN, LEFT = 10, RIGHT
end

var sq = Square(3);
var p = Point(4, 5);
println(area(2, 3), " ", twice(4), " ", sq.describe(), " ", p.y, " ", Dir.RIGHT);
```
- `func` declares a function, `fn(args): ... end` makes an anonymous one (a closure that keeps the variables it uses).
- A class holds its methods (declared with `def`); the constructor is `init`, and an object is made by calling the class: `Square(3)`. There is no `new`. A class inherits with a colon (`class Square : Shape`) and reaches its parent with `super.init(...)` and `super.method(...)`. Fields are made by assigning `this.name`. A member is hidden from outside the class by `private`: `private balance` in the class body for a field, `def private check()` for a method.
- `struct` gives a record with default values; `Point(4)` sets x and keeps the default of y.
- `enum` members count on from the last given value: Dir.RIGHT is 11.
- No default parameters: `func f(a, b = 2)` does not compile. A class may declare `init` twice with different numbers of parameters.
- Numbers, strings and booleans are passed and assigned by copy; lists, maps, arrays, objects and structs by reference (two variables then share one value).

## Errors
```kvo
var items = [1, 2];
try
  var v = items[9];
catch (var e)
  println(e.name, ": ", e.message);
  if (e.name == "ERR_INDEX_OUT_OF_RANGE") then
    println("no such item");
  end
end
```
A runtime error of the VM is an exception with a name (such as ERR_INDEX_OUT_OF_RANGE, ERR_TYPE_MISMATCH, ERR_NAME_NOT_FOUND), a message and a traceback. `try` ... `catch (var e)` ... `end` catches it. There is no `throw`: a program cannot raise its own exceptions. An exception that nothing catches ends the program with a report in the output.

## A game loop: screen, drawing and keys
```kvo
use Display
use Draw
use Input

const LEFT = 0;
const RIGHT = 1;
const FIRE = 2;
const QUIT = 3;

Display.open(320, 240);
Display.fps = 60;
Input.map(LEFT, "LEFT");
Input.map(RIGHT, "RIGHT");
Input.map(FIRE, "SPACE");
Input.map(QUIT, "ESC");

var x = 160.0;
var speed = 120;
while (true)
  var dt = Display.dt;
  if (Input.pressed(LEFT)) then
    x -= speed * dt;
  end
  if (Input.pressed(RIGHT)) then
    x += speed * dt;
  end
  if (Input.justPressed(FIRE)) then
    println("fire at ", int(x));
  end
  if (Input.pressed(QUIT)) then
    break;
  end
  Draw.cls(0x000020);
  Draw.color = 0xFFCC00;
  Draw.rect(int(x) - 8, 200, 16, 16, true);
  Draw.text(4, 4, "move with the arrows");
  Display.update();
end
```
- `Display.open(width, height)` opens the screen once, before anything else draws. `Display.fps = 60` fixes the logic rate: `Display.update()` then waits for the next step. `Display.update()` shows the frame and must be called once per pass of the loop; `Display.dt` is the time of the last frame in seconds.
- The Draw module draws in `Draw.color` (0xRRGGBB): cls, line, rect, circle, ellipse, polygon, text, bitmap, sprite.
- `Input.map(action, key)` gives an action number 0 to 15 a key name (on a board, a GPIO pin number). `Input.pressed(action)` is true while the key is held, `Input.justPressed(action)` once when it goes down.
- Key names: "LEFT", "RIGHT", "UP", "DOWN", "SPACE", "ENTER", "ESC", "TAB", "CTRL", "SHIFT", "ALT", the capital letters "A" to "Z" and the digits "0" to "9".

## A title screen
```kvo
use Display
use Input

const START = 0;
Display.open(320, 240);
Display.loadTFT("Images/title.bmp");
Input.map(START, "ENTER");
while (Input.justPressed(START) == false)
  if (platform() == HW_WIN32) then
    Display.update();
  else
    Input.update();
    pause(10);
  end
end
```
- A full-screen picture is shown with `Display.loadTFT(file)`, which paints it once. Do not keep it as a Bitmap: a 320x240 picture is about 150 KB, too much of a board's RAM.
- The waiting loop differs: on the PC it must call `Display.update()` on every pass, or the window stops answering and the keys are never read; on a board `Input.update()` and a short `pause` are enough and leave the picture alone.

## Operators
- Arithmetic: + - * / (always a decimal result: 7 / 2 is 3.5), `div` (whole division: 7 div 2 is 3), `mod` or % (remainder), and += -= *= /= %=, ++ and --.
- Comparisons: == != < <= > >=. Logic: `and`, `or`, `not` (or !).
- `and` and `or` have the same precedence and group from left to right: `a or b and c` is `(a or b) and c`. Put parentheses around mixed conditions. Both bind less tightly than the comparisons, so `x > 0 and y > 0` needs none.
- `not` binds tightly: `not a == b` is `(not a) == b`; write `not (a == b)` or `a != b`.
- Bitwise: & | ^ ~ << >>, and they bind before comparisons: `flags & 2 == 2` is `(flags & 2) == 2`.
- The conditional `c ? a : b` exists.

## Pitfalls that stop a program
- No string plus number: `"score " + 5` stops with ERR_TYPE_MISMATCH. Convert first (`n.toString()` on a variable), or pass several arguments to println: `println("score ", n)`.
- Booleans have no toString: `flag.toString()` stops the program. Write `flag ? "yes" : "no"`.
- There is no .. operator: join strings with +.
- No method on a literal or on parentheses: `"abc".size()` and `(a + b).toString()` do not compile. Put the value in a variable first.
- No indexing of a call's result: `obj.items()[0]` stops with "This object type is not indexable". Put the result in a variable first, then index the variable.
- Escapes in strings are only \n (a line end), \r, \t and \\. Any other backslash stays in the text as it is, \" included: to write a double quote, put the string in single quotes.
- A line that starts with ++ or -- joins the line before it when that line has no semicolon: `var y = n` followed by a line `--x;` decrements n. End such lines with ; or write `x--;`.
- `random(min, max)` includes both ends: `random(1, 6)` gives 1 to 6, and `random(max)` gives 0 to max.

## Before you use a module
Look every module up before calling it: reference with the module's name (for example "Display", "Sprite", "Sound") lists its functions with their parameters, constants and properties. A function, a constant or a parameter that is not on its page does not exist; never guess one.

## A board that needs code to start (board code)
Some boards need code of their own before the program starts (a display driver, a power switch). That code comes from the board's hardware profile. A project for such a board imports "Board.gen.kvo" in its main file before every other import:
```kvo
import "Board.gen.kvo";
import "game.kvo";

println("started");
```
- KIVO IDE rewrites Code/Board.gen.kvo on every build, for the build target; never edit it. The board's own file is under Code/Boards.
- Names that begin with board or BOARD_ belong to board code: do not use them for your own.
- board_info tells which boards have such code (the board tools are not part of every build of KIVO IDE).
)PAGE";

// The names on this page are a contract with the scene generator: the functions made from the
// scene's name (Level1Load, Level1Update, Level1Draw), the constant LEVEL1_BACKGROUND, the members
// of room and the runtime functions such as SceneInputMap. A reader copies them as they stand, and
// by this page's own account a call to a missing function stops the program with "Undefined
// variable". A name changed in the generator must therefore be changed here too, in the prose and
// in the sample.
const char* const kMcpScenesPage = R"PAGE(# A game made with scenes: the generated code and the game loop
This page is how the code of a game made with scenes fits together.

## What the IDE writes
- One Code/<Scene>.gen.kvo for each scene, and Code/SceneRuntime.gen.kvo, shared by all of them. The IDE rewrites them when a scene is saved and on every build and run: never edit them, your changes would be lost. A new scene has no file until its first build.
- Your own code (the main file and the files it imports) imports the scene files and calls their functions.

## The functions of a scene
For a scene called Level1: Level1Load(spawn) builds the room and returns it, Level1FollowCamera(room) makes the camera follow the object marked in the editor, Level1Update(room) runs the behaviours, spawners and rules, Level1Resolve(room) pushes the bodies out of the solid tiles, Level1Draw(room) draws the layers. Update exists only when the room has logic, and FollowCamera only when the camera follows an object: calling one that is missing stops the program with "Undefined variable".

## One frame, in this order
Level1Update(room), then room.scene.update(), then Level1Resolve(room), then Level1Draw(room), then Display.update(). Level1FollowCamera(room) is not part of the frame: call it once, just after Level1Load, as run with a scene does.

## What a room offers
room.scene (the VM scene), room.named (the objects by name), room.sprites, room.background (the room's Background, 0xRRGGBB), room.vars (the room's variables), room.game (the game variables, the same object in every room), room.nextScene (the name of the room to go to; "" while the room asks for none), room.dt and room.elapsed.

## What the runtime offers
sceneGame (the game variables: health, maxHealth, lives, score and your own), SceneInputMap() (maps the game's controls to their keys, pins and gamepad; nothing calls it for you), SceneGameReset() (a new game), SceneGameLoseLife() (one life less) and SceneInputRead() (reads the gamepad in a frame without a room).

## Changing room
A "goto" rule only writes room.nextScene. The loop sees it (it is no longer "") and loads the next room: nothing changes room by itself.

## The background of a room
The generated Draw paints the layers only: the display clears each frame with Draw.colorBG, which is black until your code sets it. Set it to room.background (the Background of the scene; the constant LEVEL1_BACKGROUND holds it too) each time a room is loaded, as run with a scene does.

## A complete main file
```kvo
use Display
use Draw
use Input
use Sound
import "Screen.kvo";
import "Level1.gen.kvo";
import "Level2.gen.kvo";

const QUIT = 15;
Sound.init();
SceneInputMap();
if (platform() == HW_WIN32) then
  Input.map(QUIT, "ESC");
end

var current = "";

// Loads a room, points its camera, and clears the display with its Background.
func Enter(name)
  current = name;
  var loaded = nil;
  if (name == "Level2") then
    loaded = Level2Load(nil);
  else
    loaded = Level1Load(nil);
    Level1FollowCamera(loaded);
  end
  Draw.colorBG = loaded.background;
  Draw.cls();
  return loaded;
end

func Step(room)
  if (current == "Level2") then
    Level2Update(room);
    room.scene.update();
    Level2Resolve(room);
    Level2Draw(room);
  else
    Level1Update(room);
    room.scene.update();
    Level1Resolve(room);
    Level1Draw(room);
  end
end

var room = Enter("Level1");
while (true)
  Step(room);
  Display.update();
  if (room.nextScene != "") then
    room = Enter(room.nextScene);
  end
  if (Input.pressed(QUIT)) then
    break;
  end
end
```
- Screen.kvo is a small file of yours that only opens the display; it is the first import, because an import runs before the file that imports it and the display needs its memory before anything else is built.
- One import per scene; Sound.init() once; the ESC action only on the PC (a board has no ESC key). Step calls the functions of the room that is loaded: current keeps its name. A room without behaviours, spawners or rules has no Update: leave that line out for it.
- Enter calls FollowCamera for Level1, whose camera follows an object, and not for Level2, whose camera follows none: call it for each room whose camera follows one (Camera > Follow, or camera_follow of scene_set_settings), and for no other.

## Things that go wrong
- Control actions are numbered 0 to 15 and shared with Input.map: an action number of your own overwrites a control.
- Display.fps sets the frame rate once; the scene's speeds are per second.
- A "when pressed" key rule fires again in the next room while the key is still held.
- Naming a function of yours SceneLoad changes what the runtime exports.
- Objects whose body has no physics do not collide.
- In the collision map, the cell value 2 is a one-way platform unless the scene says otherwise.
- Pure black pixels of an image layer are transparent.
- run with a scene shows one room alone.
)PAGE";

// The asset, scene and game tools named on this page are entries of the table in
// DispatchResourceTool: draw_image, import_image, set_sprite, create_map, map_set_cells,
// map_set_settings, set_music, import_midi, get_resource, create_scene, game_set_control and
// game_set_settings. Renaming one there without changing this text sends the assistant to a tool
// that no longer answers. project_info, build, run, screenshot, get_output and get_diagnostics are
// not in that table and are answered elsewhere.
const char* const kMcpGamePage = R"PAGE(# Making a game in KIVO IDE
Make the game in the editors of the IDE, where the user sees it and can change it, not behind them in code. The asset tools make what the editors make, saved at once and shown in their editors:
- draw_image paints pixels into a new or existing image; import_image copies a picture file into the project.
- set_sprite makes or changes a sprite: frames cut from an image, their size and speed.
- create_map, map_set_cells and map_set_settings make and paint tile maps (tiles and cell values: the collisions).
- set_music writes a tune from tracker rows; import_midi turns a MIDI file into one.
- get_resource reads any of them back, with a picture.

## What goes where
| part of the game | where it is made |
|---|---|
| rooms and levels | scenes (create_scene and the scene tools) |
| walls, floors, platforms | tile maps (create_map, map_set_cells), in the layers of a scene |
| the player, enemies, coins | objects of a scene, with behaviours |
| "when this happens, do that" | rules of a scene |
| score, lives, health, flags | game variables |
| keys and buttons | the game's controls (game_set_control) |
| gamepad, frame rate | the game settings (game_set_settings) |
| pictures, sprites, music | draw_image, import_image, set_sprite, set_music, import_midi |
| the game loop, and what no behaviour or rule does | code |

## Controls: not Input.map in your code
The keys of a game with scenes are its controls, set with game_set_control: the user sees them in the Scene Editor, and SceneInputMap() maps them. A game that calls Input.map itself hides its keys from the editor.

## The gamepad of a board: not a driver in your code
The handheld boards KivoPlay and KivoKit have the Adafruit Mini I2C Gamepad. Switch it on with game_set_settings (gamepad true) and give each control its button with game_set_control: the generated code starts and reads it. Write no I2C driver code. In a frame without a room (a title, a game over) call SceneInputRead().

## In this order
1. project_info, to see what the project has.
2. The game settings and the controls.
3. The scenes: their maps, objects, behaviours and rules.
4. The main file with the game loop (reference with name "scenes"), then build.
5. run, then screenshot and get_output, until the whole game plays.

## Before you say it is done
- build answers without errors, and get_diagnostics lists none.
- run, a screenshot and get_output show the game doing what was asked.
)PAGE";
