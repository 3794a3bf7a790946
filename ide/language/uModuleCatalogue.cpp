// The native modules as KivoVM registers them: one routine per module, the
// members in their documented order. A constant whose description ends in
// "(n)." has the value n in the VM (the drift test checks it).
#include "language/uModuleCatalogue.h"

#include "language/uModuleInfoManager.h"

namespace {

// Appends the members of one module node.
class TModuleBuilder {
public:
    // AddModule runs once per builder, so each Build routine makes one module node and its later
    // calls add to that node. The manager is kept by reference and must outlive the builder.
    // Nothing happens when the builder goes out of scope: the node stays with the manager, and
    // there is no closing step to call.
    TModuleBuilder(TModuleInfoManager& docs, const char* name, const char* description)
        : Docs_(docs), Module_(docs.AddModule(name, description)) {}

    // Adds one callable. Two calls with one name are how overloads are written here: the two
    // loadTFT, setPixel and stringify entries differ in their signature, not in their name. All
    // three parameters are plain C strings, so swapped arguments still compile; keep the order
    // name, signature, description.
    void F(const char* name, const char* signature, const char* description) {
        Docs_.AddFunction(Module_, name, signature, description);
    }
    // Does what F does and also passes the name of the type the call yields, as the last string.
    // That name is plain text which nothing here compares with a list of types, so a misspelt one
    // compiles and is handed on as it is.
    void R(const char* name, const char* signature, const char* description, const char* returnType) {
        Docs_.AddFunctionWithReturn(Module_, name, signature, description, returnType);
    }
    // Constants, properties and sub-modules have no signature, hence two strings. The letter alone
    // decides the manager call: a value that scripts may only read can still be a property, as
    // Display.dt is, and its description then has to say that it is read-only.
    void C(const char* name, const char* description) { Docs_.AddConstant(Module_, name, description); }
    void P(const char* name, const char* description) { Docs_.AddProperty(Module_, name, description); }
    void S(const char* name, const char* description) { Docs_.AddSubModule(Module_, name, description); }

private:
    // The reference member means that a builder cannot be assigned to another one; each is made
    // for one module and stays with it.
    TModuleInfoManager& Docs_;
    TSymbolNode* Module_;
};

// Three pairs of near-equal names meet in this module. width and height are constants that
// Display.open sets, viewWidth and viewHeight are properties a script writes, and view_width and
// view_height are constants that exist once those properties have been set. Keep them apart when
// editing, since a capital or an underscore is the whole difference.
void BuildDisplay(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Display", "Functions and properties to manage the screen, background, and rendering modes.");
    m.F("open", "(width, height)", "Opens the window of width x height pixels (1-8192 each) and clears it to black.");
    m.F("close", "()", "Closes the window and releases its textures.");
    // The result has two forms, a step count with fps above 0 and true without it, and the text
    // must give both. The adjacent literals are joined into one string, so each piece that goes on
    // ends with a blank. A comma between the pieces would make a fourth argument, which F does not
    // take.
    m.F("update", "()",
        "Refreshes the screen content and updates the internal delta time. With Display.fps > 0 it then waits until "
        "the next logic step is due and returns how many steps are due (1, or more if the frame was late); "
        "otherwise it returns true.");
    m.F("loadBG", "(filename)", "Loads a BMP image as the background drawn behind each frame; false if it fails.");
    // The two forms take one and three arguments, so they are two entries. A single signature such
    // as "([x], [y], filename)" would read as 1 to 3 arguments in SignatureArgRange and let a call
    // with 2 through, which neither form describes.
    m.F("loadTFT", "(filename)", "Loads a BMP image as the screen's skin and draws it over the whole window.");
    m.F("loadTFT", "(x, y, filename)", "Loads a BMP image as the screen's skin; x and y must be integers.");
    m.F("mode", "(mode)", "Sets the drawing mode: 1 (Direct) or 2 (Double Buffer).");
    // The degree signs are not ASCII, so the bytes of this string depend on the encoding in which
    // the file is saved and compiled. Keep that encoding when editing.
    m.F("orientation", "(mode)", "Sets or gets the screen rotation mode (0=0°, 1=90°, 2=180°, 3=270°).");
    // Only a name and a description are added for the sub-module. The drawing functions are listed
    // by BuildDraw under the module "Draw", and nothing in these routines links the two nodes, so
    // a new drawing command is entered there.
    m.S("draw", "Sub-module containing primitive drawing commands (shapes, text, bitmaps).");
    m.C("width", "Width of the open window in pixels, set by Display.open.");
    m.C("height", "Height of the open window in pixels, set by Display.open.");
    m.F("backlight", "(on)", "Switches the board's backlight on or off; accepted and ignored on the PC.");
    m.P("viewWidth", "Width of the visible view in pixels, centred in the window (the window's width by default).");
    m.P("viewHeight", "Height of the visible view in pixels, centred in the window (the window's height by default).");
    // The 150 ms here and the 0.15 seconds under dt are the same length of time in two units, so a
    // change to one text calls for a look at the other. With fps = 50 a step is due every 20 ms,
    // and dt on time is 1/50 = 0.02.
    m.P("fps",
        "Fixed logic rate in steps per second (integer 0-1000; 0 = off, the default). With fps > 0, Display.update() "
        "waits until the next step is due and returns how many logic steps are due. More than 150 ms late (a load, a "
        "pause): no catch-up.");
    m.P("dt",
        "Read-only. Seconds between the last two Display.update() calls, measured in microseconds after the fps "
        "wait. 0 until the second update; at most 0.15 after a load or a pause. With fps = N and the frame on time, "
        "it is 1/N.");
    m.P("posBG", "Write-only position [x, y] of the background image relative to the view.");
    m.P("showBG", "Whether Display.update() draws the background image behind the next frame.");
    m.P("autoClear", "Whether Display.update() clears the view to Draw.colorBG for the next frame.");
    m.C("view_width", "Width of the view in pixels, made when Display.viewWidth is first set.");
    m.C("view_height", "Height of the view in pixels, made when Display.viewHeight is first set.");
}

// These are the functions called on the module itself. The methods of an open file, such as write,
// readLine and close, are in the "File" entry of the native types table. size is in both with
// different arguments: a path here, none on the open file.
void BuildFile(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "File", "File and directory management: open, read, write, copy, rename, delete.");
    // The last string is spelled exactly like the "File" entry of the native types table and like
    // the name NativeTypeNameOfKind gives for itkFile. Change the three together, or a lookup by
    // name no longer finds the file's methods.
    m.R("open", "(path, mode)",
        "Opens a file and returns a File object. Mode is a C-style string: \"r\" (read), \"w\" (write/truncate), "
        "\"a\" (append), \"r+\", \"w+\", \"a+\" (read+write variants). Throws if the file cannot be opened.",
        "File");
    m.F("exists", "(path)", "Returns true if a file or directory exists at the path.");
    m.F("size", "(path)", "Returns the size of the file in bytes; throws if it cannot be opened.");
    m.F("isDir", "(path)", "Returns true if the path is a directory.");
    m.F("delete", "(path)", "Deletes the file; throws if it cannot be deleted.");
    m.F("rename", "(oldPath, newPath)",
        "Renames or moves a file within one storage unit, never replacing an existing file.");
    m.F("copy", "(srcPath, dstPath)", "Copies a file, replacing the destination; a file cannot be copied onto itself.");
    m.F("mkDir", "(path)", "Creates a directory; throws if it exists already or cannot be made.");
    m.F("rmDir", "(path)", "Removes an empty directory; throws if it cannot be removed.");
    // The colon is part of the unit's name, both in what setUnit takes and in what getUnit
    // returns, so a script can compare the result with "sd:" directly.
    m.F("setUnit", "(unit)", "Sets the active storage: \"flash:\" (internal) or \"sd:\" (SD card, ESP32).");
    m.F("getUnit", "()", "Returns the active storage unit, \"flash:\" or \"sd:\".");
    m.F("mountSD", "()",
        "Mounts the SD card if it was not mounted. Returns true if it is mounted, false if there is no card (always "
        "false on the PC).");
}

// stringify has one entry per form, so each has its own description: one line without indent,
// several lines with it. Read by SignatureArgRange, the two signatures allow 1 and 2 arguments,
// one count each.
void BuildJson(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "JSON", "Functions to read and write JSON data.");
    m.F("parse", "(jsonString)", "Parses JSON text into maps, lists, strings, numbers, booleans and nil.");
    m.F("stringify", "(data)", "Converts a value to JSON text on one line.");
    m.F("stringify", "(data, indent)", "Converts a value to JSON text over several lines, indented by indent spaces.");
}

// abs, round and sqrt are listed a second time by BuildNativeStd for calls without the module's
// name. The two descriptions of one operation have to agree, so a change here means reading those
// entries as well.
void BuildMath(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Math", "Common mathematical functions and constants.");
    m.F("abs", "(x)", "Returns the absolute value of a number, keeping integers as integers.");
    m.F("sqrt", "(x)", "Returns the square root of a number; throws for a negative number.");
    // average, max and min share two rules: a single list counts as its elements, and no numbers
    // at all give 0. So average(2, 4) and average([2, 4]) both give 3.
    m.F("average", "(...)", "Returns the average of the numbers given, or of the numbers of a single list (0 for none).");
    m.F("floor", "(x)", "Rounds a number down to the next whole number.");
    // Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. floor would give 2
    // and -3 for the same numbers, ceil 3 and -2.
    m.F("round", "(x)", "Rounds a number to the nearest whole number, halves away from zero.");
    m.F("ceil", "(x)", "Rounds a number up to the next whole number.");
    m.F("max", "(...)", "Returns the largest of the numbers given, or of the numbers of a single list (0 for none).");
    m.F("min", "(...)", "Returns the smallest of the numbers given, or of the numbers of a single list (0 for none).");
    m.F("sin", "(x)", "Returns the sine of an angle in radians.");
    m.F("cos", "(x)", "Returns the cosine of an angle in radians.");
    m.F("tan", "(x)", "Returns the tangent of an angle in radians.");
    m.F("pow", "(base, power)", "Returns base raised to power, as a float.");
    m.F("sign", "(x)", "Returns 1 for a positive number, -1 for a negative one and 0 for zero.");
    m.F("signCopy", "(x, y)", "Returns the magnitude of x with the sign of y.");
    // A point is a column, not a row: the array has three rows, one per coordinate, and N columns.
    // For 100 points that makes 3 rows of 100 numbers, 300 in all, and they are overwritten by the
    // result.
    m.F("rotateBatch", "(mat, points)",
        "Multiplies every column of a [3][N] array of points in place by a row-major 3x3 matrix.");
    // These texts end in dots and not in a number in parentheses, so the rule for constant values
    // does not cover them. The digits are cut off, not rounded: LN2 is 0.693147 and stands as
    // 0.69314. Follow that when adding one.
    m.C("PI", "The ratio of a circle's circumference to its diameter, 3.14159...");
    m.C("E", "Euler's number, the base of natural logarithms, 2.71828...");
    m.C("LOG2E", "The base-2 logarithm of E, 1.44269...");
    m.C("LOG10E", "The base-10 logarithm of E, 0.43429...");
    m.C("SQRT2", "The square root of 2, 1.41421...");
    m.C("LN2", "The natural logarithm of 2, 0.69314...");
    m.C("LN10", "The natural logarithm of 10, 2.30258...");
}

// The optional fill stands in its own brackets, so "(x, y, radius, [fill])" reads as 3 to 4
// arguments and "(vertices, [fill])" as 1 to 2. Shapes take no colour argument and use the color
// property, whereas text and cls accept a colour and fall back to a property without one.
void BuildDraw(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Draw", "Functions for drawing graphic primitives, text, and bitmaps on the screen.");
    m.F("line", "(x1, y1, x2, y2)", "Draws a line between two points in Draw.color.");
    m.F("circle", "(x, y, radius, [fill])", "Draws a circle in Draw.color, filled when fill is true.");
    m.F("ellipse", "(x, y, rx, ry, [fill])", "Draws an ellipse with radii rx and ry in Draw.color, filled when fill is true.");
    m.F("rect", "(x, y, w, h, [fill])", "Draws a rectangle in Draw.color, filled when fill is true.");
    m.F("polygon", "(vertices, [fill])", "Draws a polygon from a list of x, y pairs in Draw.color, filled when fill is true.");
    m.F("setPixel", "(x, y)", "Sets one pixel to Draw.color.");
    // This form takes one list where the other takes two numbers, so setPixel(3, 4) and
    // setPixel([3, 4]) mean the same pixel.
    m.F("setPixel", "(list)", "Sets the pixel at a list [x, y] to Draw.color.");
    m.F("getPixel", "(x, y)", "Returns the colour of a screen pixel as 0xRRGGBB, or nil without a window.");
    m.F("cls", "([color])", "Fills the view with the colour given, or with Draw.colorBG.");
    m.F("text", "(x, y, text, [color])", "Draws text at x, y in the colour given, or in Draw.color.");
    m.F("bitmap", "(x, y, bitmap, [rotation])", "Draws a bitmap with its transparent colour, rotated by degrees about its centre.");
    // Differs from bitmap only in how it treats the transparent colour. The two signatures are the
    // same, 3 to 4 arguments, and should stay so for a script to swap one call for the other.
    m.F("bitmapOpaque", "(x, y, bitmap, [rotation])",
        "Draws a bitmap without its transparent colour, rotated by degrees about its centre.");
    m.F("bitmapBatch", "(bitmap, positions_array)", "Draws one bitmap at every x, y pair of an array.");
    m.F("sprite", "(spriteOrList)", "Draws a sprite, or every sprite of a list or array, at its current frame.");
    // One byte covers one pixel, so an area of 320 x 240 takes 76800 bytes. A byte reaches palette
    // entries 0 to 255, and the text says what happens when the palette is shorter.
    m.F("bytes", "(x, y, w, h, bytesData, palette)",
        "Paints w x h bytes of a Bytes buffer over the screen, each byte a palette index (missing entries are black).");
    // With x0 = 10, stepX = 16, y0 = 20 and stepY = 8, the cell at column 3, row 2 is drawn at x =
    // 10 + 3 * 16 = 58 and y = 20 + 2 * 8 = 36. The steps are arguments of their own and need not
    // equal the bitmap's size.
    m.F("gridBitmap", "(grid, value, bitmap, x0, y0, stepX, stepY)",
        "Draws the bitmap at every cell of the GridMap that holds value, at x0 + column * stepX, y0 + row * stepY.");
    m.F("tilemap", "(grid, [tileset, emptyTile])",
        "Draws a GridMap's tiles from its tileset (or the one given) at the map's position, skipping empty tiles.");
    m.F("scene", "(scene)", "Draws a scene's GridMap and its active sprites as seen from its camera.");
    // Red is in the high byte: 0xFF8000 is red 255, green 128, blue 0. The same form is used by
    // colorBG, getPixel and the rgb function of the global library.
    m.P("color", "Drawing colour as 0xRRGGBB, used by the shapes, pixels and text.");
    m.P("colorBG", "Background colour as 0xRRGGBB, used by cls() and the view's automatic clearing.");
    // A function that reads and writes one setting, unlike the two properties above it. With its
    // single parameter in brackets it takes 0 or 1 arguments: none reads the font, one sets it.
    m.F("font", "([index])", "Gets or sets the text font. Valid: 0-8 (6, 7 and 8 are digit-only fonts).");
}

// new and clone are called on the module and yield a buffer; the other entries work on a buffer
// that exists. All of them go into one node, so only the descriptions and the return type of the
// first two show the difference.
void BuildBytes(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Bytes", "Module for handling raw byte buffers and binary data manipulation.");
    m.R("new", "(size)", "Creates a buffer of size bytes, all zero.", "Bytes");
    m.R("clone", "(bytes)", "Creates a new buffer with a copy of another buffer's bytes.", "Bytes");
    m.F("fill", "(value)", "Sets every byte of the buffer to the low 8 bits of value.");
    m.F("read", "(offset)", "Returns the byte at offset (0-255).");
    // Larger values lose their upper bits without an error: writing 300 stores 300 - 256 = 44.
    m.F("write", "(offset, value)", "Writes the low 8 bits of value at offset.");
    // Little-endian puts the low byte first: the bytes 0x34, 0x12 read as 0x1234. The offset
    // counts bytes, not words, so the second 16-bit word of a buffer is at offset 2 and the third
    // at 4.
    m.F("read16", "(offset)", "Returns the little-endian 16-bit word at the byte offset.");
    m.F("write16", "(offset, value)", "Writes the low 16 bits of value little-endian at the byte offset.");
    // Signed matters from 0x80000000 up: four bytes of 0xFF read as -1, not as 4294967295.
    m.F("read32", "(offset)", "Returns the little-endian 32-bit word at the byte offset, as a signed integer.");
    m.F("write32", "(offset, value)", "Writes value as a little-endian 32-bit word at the byte offset.");
    m.F("size", "()", "Returns the buffer's length in bytes.");
}

// "Bitmap" is a module name here and a type name in the native types table. This list has the
// functions that load or write images; width, height, bpp, size and tcolor of a loaded bitmap are
// documented there.
void BuildBitmap(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Bitmap", "Functions for manipulating and creating bitmap images.");
    m.R("load", "(filename)", "Loads a BMP image file as a bitmap; throws if it cannot be loaded.", "Bitmap");
    m.R("load", "(filename, tcolor)",
        "Loads a BMP image file as a bitmap whose pixels of colour tcolor (0xRRGGBB) are transparent.", "Bitmap");
    m.R("new", "(width, height, color)", "Checks its three text arguments and returns nil: no bitmap is created here.",
        "Bitmap");
    // 54 bytes are the 14 of the BMP file header and the 40 of the info header. The header goes
    // out before any row, and because the image is top-down the first writeLine after it gives the
    // top row; height calls are needed in all.
    m.F("writeHeader", "(file, width, height, bpp)",
        "Writes the 54-byte header of a top-down 24-bit BMP of width x height to an open file.");
    // Three bytes per pixel seldom end on a multiple of 4: a row of 5 pixels has 15 bytes and is
    // padded to 16, a row of 4 has 12 and needs none.
    m.F("writeLine", "(file, pixelList)", "Writes one BMP row of 0xRRGGBB colours to an open file, padded to 4 bytes.");
}

// load and new are called on the module and give a sprite; the functions and properties after the
// constants belong to a sprite. Positions are those of the pivot, not of the image's corner, which
// is why pivot, angle, x and y have to be described together.
void BuildSprite(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Sprite",
                     "Management of animated sprites, including physics, collisions, and frame-based animations.");
    m.R("load", "(path)", "Loads a sprite from its metadata JSON file and its frames beside it.", "Sprite");
    m.R("new", "(bitmapOrSprite)", "Creates a sprite at 0, 0 from a bitmap, or with the frames and settings of a sprite.",
        "Sprite");
    // There are forms with one and with three arguments and none with two, so they stay two
    // entries. Brackets around x and y would allow a count of 2.
    m.R("new", "(x, y, bitmapOrSprite)",
        "Creates a sprite at x, y from a bitmap, or with the frames and settings of a sprite.", "Sprite");
    // The number in parentheses gives the value, not the place in the list: STATIC is 2 and stands
    // before DYNAMIC, which is 1. Body types and collider shapes are numbered apart, so DYNAMIC
    // and RECTANGLE are both 1 and must not be mixed.
    m.C("VISUAL", "Body type: No physics, purely visual (0).");
    m.C("STATIC", "Body type: Fixed position, non-movable physical object (2).");
    m.C("DYNAMIC", "Body type: Fully affected by gravity and forces (1).");
    m.C("KINEMATIC", "Body type: Moved by velocity, not affected by gravity (3).");
    m.C("RECTANGLE", "Collider shape: Rectangular (1).");
    m.C("CIRCLE", "Collider shape: Circular (2).");
    m.F("nextFrame", "()", "Advances to the next animation frame, back to the first after the last.");
    m.F("addImage", "(bitmap)", "Appends a bitmap as a new animation frame (not on a sprite loaded as a sheet).");
    // hits, contacts and hitsGrid give nil when nothing is met, not an empty list, so a script has
    // to test the result before going through it. Keep that wording in all three.
    m.F("hits", "(other)",
        "Returns the active sprites of a sprite, list or array that overlap this one, or nil when none does.");
    m.F("contacts", "(other)",
        "Returns [sprite, normalX, normalY, depth] for each overlapping sprite of a sprite, list or array, or nil.");
    m.F("hitsGrid", "(gridmap, [tiles])",
        "Returns [column, row, value, normalX, normalY] for each solid or given tile the sprite meets, or nil.");
    m.F("mem", "()", "Returns the bytes of image data held by the sprite's frames.");
    m.F("onGround", "()", "Returns true while the sprite's physics body rests on something below it.");
    // The threshold is optional, so the call takes 1 or 2 arguments. One function is set per
    // sprite, and passing nil in its place is the way to remove it.
    m.F("onCollision", "(callback, [minImpulse])",
        "Sets the function called on this sprite's collisions of at least minImpulse; nil removes it.");
    m.F("applyForce", "(x, y)", "Adds a force to the body for the next scene update.");
    // An impulse acts at once, a force waits for the next update and is spread over its time. With
    // mass 2, an impulse of 10 changes the velocity by 5, while a force of 10 over a step of 0.02
    // seconds changes it by 10 / 2 * 0.02 = 0.1.
    m.F("applyImpulse", "(x, y)", "Changes the body's velocity at once by the impulse divided by its mass.");
    m.F("applyTorque", "(t)", "Adds a torque in degrees to the body for the next scene update.");
    m.F("applyForceAt", "(fx, fy, px, py)", "Adds a force applied at the world point px, py, which also turns the body.");
    m.P("x", "Horizontal position of the sprite's pivot in pixels.");
    m.P("y", "Vertical position of the sprite's pivot in pixels.");
    m.P("pos", "Write-only position [x, y] of the sprite's pivot.");
    m.P("prevX", "Horizontal position before the last move, used by the collision sweeps.");
    m.P("prevY", "Vertical position before the last move, used by the collision sweeps.");
    m.P("angle", "Rotation of the sprite in degrees about its pivot.");
    m.P("spin", "Rotation speed in degrees per second, added to the angle as the sprite animates.");
    m.P("pivot", "Pivot point [x, y] in the sprite's own pixels, the point its position and rotation refer to.");
    m.P("active", "Whether the sprite is drawn, animated and collides; switching it on restarts an ended animation.");
    m.P("flipX", "Whether the sprite is drawn mirrored left to right.");
    m.P("flipY", "Whether the sprite is drawn mirrored top to bottom.");
    // The index starts at 0, so a sprite with 4 frames accepts 0 to 3.
    m.P("frame", "Index of the current animation frame (0 to frames - 1).");
    m.P("frames", "Read-only number of animation frames.");
    // Despite the name this is a time, not a rate: 100 shows ten frames a second, and a larger
    // number makes the animation slower.
    m.P("frameRate", "Milliseconds between two animation frames; 0 holds the current frame.");
    m.P("loop", "Whether the animation starts again after its last frame.");
    m.P("yoyo", "Whether the animation runs back and forth instead of restarting.");
    m.P("dir", "Direction of the animation: 1 forwards, -1 backwards.");
    m.P("bodyType", "Physics body type: VISUAL, DYNAMIC, STATIC or KINEMATIC.");
    m.P("velocity", "Velocity [vx, vy] of the physics body in pixels per second.");
    m.P("vx", "Horizontal velocity of the physics body in pixels per second.");
    m.P("vy", "Vertical velocity of the physics body in pixels per second.");
    // The text spells out that the force is cleared after one update, since the value does not
    // last as velocity does. acceleration below is an alias of it, so both descriptions have to
    // change together.
    m.P("force",
        "One-step force [fx, fy]: integrated on the next scene.update() (dv = F / mass * dt) and then cleared. "
        "Reassign every frame (or use applyForce) for sustained thrust.");
    m.P("acceleration", "DEPRECATED: alias of force, to be removed in 1.0. One-step force, not a persistent acceleration.");
    m.P("friction", "Surface friction of the body, 0 to 1.");
    m.P("mass", "Mass of the body (default 1; a value of 0 or less gives 1).");
    m.P("elasticity", "Bounciness of the body, 0 (none) to 1 (default 0.5).");
    m.P("rotates", "Whether collisions and torques turn the body.");
    m.P("angularVel", "Angular velocity of the body in degrees per second.");
    m.P("angularDamping", "Damping of the body's rotation, 0 or more.");
    m.P("gravityScale", "Factor applied to the scene's gravity for this body (default 1).");
    m.P("damping", "Damping of the body's velocity, 0 or more.");
    m.P("category", "Collision category bits of the body, 0 to 65535 (default 1).");
    // Both sides have to agree. With A in category 1 and mask 2, and B in category 2 and mask 1,
    // they collide. Give B the mask 2 and they do not, although A's mask still matches B. The
    // range 0 to 65535 of category is the same 16 bits as 0xffff.
    m.P("collideWith",
        "Bit mask of the categories this body collides with (default 0xffff = everything). A and B collide only if "
        "each one's mask matches the other's category.");
    m.P("bullet", "Whether the body is swept continuously so that a fast body does not pass through others.");
    // The number of values tells the shapes apart, four for a rectangle and three for a circle.
    // colliderType only reports the shape and cannot be set.
    m.P("collider", "Collider [x, y, w, h] of a rectangle or [x, y, radius] of a circle, in the sprite's pixels.");
    m.P("colliderType", "Read-only collider shape: RECTANGLE or CIRCLE.");
    m.P("width", "Read-only width of the sprite's frame in pixels.");
    m.P("height", "Read-only height of the sprite's frame in pixels.");
}

// The pins carry two kinds of value, digital through read and write and PWM or analog through
// awrite and aread. resolution, frequency, getduty and detach speak of the PWM channel that awrite
// attaches, so they make sense after it.
void BuildGpio(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "GPIO", "Functions to control and monitor GPIO pins.");
    m.F("pinmode", "(pin, mode)", "Sets a pin's mode: INPUT, OUTPUT, PULLUP, PULLDOWN or OPEN_DRAIN.");
    m.F("write", "(pin, value)", "Sets a digital output pin high (true or non-zero) or low.");
    m.F("read", "(pin)", "Returns the digital level of a pin, 0 or 1.");
    // At 8 bits the duty runs from 0 to 255, so 128 is about half. The same number means less once
    // resolution raises the bits: at 10 bits the full scale is 1023, and 128 is about an eighth.
    m.F("awrite", "(pin, value)", "Sets the PWM duty of a pin, attaching it to a free channel (5000 Hz, 8 bits) first.");
    m.F("aread", "(pin)", "Returns the analog value of a pin.");
    m.F("resolution", "(bits) or (pin, bits)", "Sets the PWM resolution of a pin's channel, 1 to 16 bits.");
    m.F("frequency", "(frequency) or (pin, frequency)", "Sets the PWM frequency in Hz of a pin's channel.");
    m.F("getduty", "(pin)", "Returns the PWM duty of a pin's channel, 0 when it has none.");
    m.F("detach", "(pin)", "Detaches a pin from its PWM channel and frees the channel.");
    m.F("onInterrupt", "(pin, mode, callback)", "Calls the callback with the pin when its level matches the mode (RISING to ONHIGH).");
    m.F("offInterrupt", "(pin)", "Removes the interrupt callback of a pin.");
    // The values are not consecutive: PULLUP is 4 + 1 and PULLDOWN 8 + 1, each the INPUT value
    // with one more bit. Take a new mode's number from the VM, not from its place here.
    m.C("INPUT", "Pin mode: digital input (1).");
    m.C("OUTPUT", "Pin mode: digital output (3).");
    m.C("PULLUP", "Pin mode: input with the pull-up resistor (5).");
    m.C("PULLDOWN", "Pin mode: input with the pull-down resistor (9).");
    m.C("OPEN_DRAIN", "Pin mode: open-drain output (19).");
    // The interrupt modes start again at 1, so RISING equals INPUT and CHANGE equals OUTPUT as
    // numbers. The names belong to onInterrupt's mode argument, the ones above to pinmode's.
    m.C("RISING", "Interrupt mode: the level goes from low to high (1).");
    m.C("FALLING", "Interrupt mode: the level goes from high to low (2).");
    m.C("CHANGE", "Interrupt mode: the level changes either way (3).");
    m.C("ONLOW", "Interrupt mode: the level is low (4).");
    m.C("ONHIGH", "Interrupt mode: the level is high (5).");
}

// collect works whatever enable and disable have set, so a script can turn automatic collection
// off for a critical stretch and still free memory at a moment it chooses. factor reads the
// setting without an argument and changes it with one.
void BuildGc(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "GC", "Functions for garbage collection and dynamic memory management.");
    m.F("collect", "()", "Runs a full collection, even while collection is off, and returns the bytes freed.");
    m.F("isEnable", "()", "Returns true while automatic collection is on.");
    m.F("enable", "()", "Turns automatic collection on.");
    m.F("disable", "()", "Turns automatic collection off.");
    m.F("factor", "([value])", "Gets or sets the heap growth factor that decides when the next collection runs.");
}

// The module keeps state between calls. A header from setHeader goes with every later request
// until clearHeaders, and status and error speak of the last request only, so they have to be read
// before the next get or post.
void BuildHttp(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Http", "Provides functions to perform HTTP requests and handle server responses.");
    // A nil result says only that the request failed; status and error give the reason, with 0 as
    // the status when no answer came.
    m.F("get", "(url)", "Sends a GET request and returns the response body, or nil when it fails.");
    m.F("post", "(url, body [, contentType])",
        "Sends a POST request (application/json by default) and returns the response body, or nil when it fails.");
    m.F("setHeader", "(key, value)", "Adds a header sent with every later request.");
    m.F("clearHeaders", "()", "Removes every header set with setHeader.");
    m.F("status", "()", "Returns the HTTP status code of the last request (0 when it got no answer).");
    m.F("error", "()", "Returns the error text of the last request, empty when it succeeded.");
    m.F("timeout", "([ms])", "Gets/sets the request timeout in ms (default 10000). No args reads it.");
}

// subscribe needs a live connection, so isConnect comes first. One callback serves all topics: a
// second call of callback sets another function, not a further one.
void BuildMqtt(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "MQTT", "MQTT publish, subscriptions and callbacks.");
    m.F("publish", "(topic, payload)", "Publishes a text payload on a topic.");
    m.F("subscribe", "(topic)", "Subscribes to a topic while connected.");
    m.F("unsubscribe", "(topic)", "Unsubscribes from a topic, also forgotten for later reconnections.");
    m.F("callback", "(callback)", "Sets the function called with each message of the subscribed topics.");
    m.F("isConnect", "()", "Returns true while connected to the broker.");
    m.F("pubinfo", "()", "Publishes the device's information (its VM version); false when not connected.");
    m.F("intStats", "()",
        "Returns a map of the VM's event queue counters: enqueued, dequeued, dropped and hasPending.");
    // Three of the four values in intStats are counters and are reset; hasPending tells whether
    // events wait and is not touched, as the text lists.
    m.F("resetIntStats", "()", "Resets the event queue's enqueued, dequeued and dropped counters to 0.");
}

// A cell holds 0 to 255, and 255 has two special uses: it is the default empty tile index, and it
// marks unreachable cells in a distance map. A distance that can be told from unreachable is
// therefore at most 254.
void BuildGridMap(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "GridMap",
                     "Management of tile-based maps, including collisions, pathfinding, and line of sight.");
    m.R("new", "(width, height)", "Creates a map of width x height cells, all 0.", "GridMap");
    m.R("load", "(path)", "Loads a map from a GMAP file.", "GridMap");
    m.F("set", "(x, y, value)", "Sets the cell at column x, row y to a value 0-255.");
    m.F("get", "(x, y)", "Returns the value of the cell at column x, row y.");
    m.F("clear", "(value)", "Sets every cell to a value 0-255.");
    m.R("clone", "()", "Returns a copy of the map with its cells, tile size, tileset and settings.", "GridMap");
    m.F("tSize", "([width, height])", "Gets [width, height] or sets the tile size in pixels, 1-255 each.");
    // The list is flat, two numbers for each cell: the cells (2, 3) and (5, 1) make four elements,
    // so a script steps through it by 2. path and nearest give their routes in the same form.
    m.F("find", "(value)", "Returns a flat list x1, y1, x2, y2, ... of the cells holding a value.");
    m.F("has", "(value)", "Returns true if any cell holds a value.");
    m.F("count", "(value)", "Returns how many cells hold a value.");
    // The first four neighbours come in the order that dir numbers from 1: up is the first value
    // here and direction 1 there, right is the fourth value and direction 4.
    m.F("around", "(x, y [, use8 [, allowWrap]])",
        "Returns the values of the 4 (or 8) neighbours of a cell: up, down, left, right, then the diagonals.");
    m.F("see", "(x1, y1, x2, y2, blocking)",
        "Returns true if no blocking value lies on the straight line between two cells.");
    // Meant to be followed by dir, which reads the direction from the map returned here. One
    // distance map serves any number of movers until the targets or the passable cells change,
    // whereas path searches for one start and one goal.
    m.R("dMap", "(targets [, passables [, allowWrap]])",
        "Builds a BFS distance map from the target tile values. Returns a new GridMap where each cell holds the "
        "distance to the nearest target (255 = unreachable). Passables default to NOT solids.",
        "GridMap");
    m.F("path", "(sx, sy, gx, gy)",
        "Returns the shortest route over passable cells as a flat list x, y, ..., or nil when there is none.");
    m.F("nearest", "(targets, sx, sy [, passables [, allowWrap]])",
        "Returns the route from a cell to the nearest target value as a flat list x, y, ..., or nil.");
    m.F("dir", "(x, y [, use8Dirs])",
        "On a dMap distance map, best direction from (x,y): 0=none,1=up,2=down,3=left,4=right,5-8=diag.");
    m.F("hits", "(sprite)", "Moves a sprite or list of sprites against the map's solids and platforms, returning the hits.");
    m.P("x", "Horizontal position of the map's top-left corner in pixels.");
    m.P("y", "Vertical position of the map's top-left corner in pixels.");
    // width and height are functions on a GridMap and count cells, so they need parentheses. On a
    // Sprite the same names are properties and count pixels.
    m.F("width", "()", "Returns the number of columns.");
    m.F("height", "()", "Returns the number of rows.");
    m.F("tEmpty", "([value])", "Gets/sets the empty/transparent tile index (default 255); not rendered.");
    m.P("elasticity", "Bounciness of the map's solid tiles, 0 to 1.");
    m.P("bouncy", "Whether sprites bounce off the map's solid tiles.");
    m.P("wrapX", "Whether the map wraps around horizontally.");
    m.P("wrapY", "Whether the map wraps around vertically.");
    m.P("tileset", "Bitmap of the map's tiles side by side, or nil.");
    m.P("solids", "List of the tile values that block movement, or nil.");
    // solids block from all sides and platforms only from above, so the value of a one-way ledge
    // belongs in this list and not in solids.
    m.P("platforms", "List of the tile values that block only from above, or nil.");
}

// Every callback gets the same three values, for after as for every, so one function can serve
// both and ask isPeriodic which timer called it. The signatures read as 2 to 3 arguments because
// userData is optional.
void BuildTimer(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Timer", "Module for managing asynchronous timers and delayed callbacks.");
    m.F("after", "(ms, callback, [userData])",
        "Executes a callback once after the specified delay in milliseconds. The callback can be a function, an "
        "object method or a global function name string, and receives (timerId, isPeriodic, userData). Returns the "
        "timer ID.");
    m.F("every", "(ms, callback, [userData])",
        "Executes a callback repeatedly every ms milliseconds with (timerId, isPeriodic, userData); returns the timer ID.");
    // Needs the ID that after or every returned; a script that means to stop a timer has to keep
    // it.
    m.F("clear", "(timerId)", "Stops and removes a timer.");
}

// Queries go by action, not by key, so the same script runs on the PC and on a board with another
// map call. justPressed and released compare two updates: they report a change once, while pressed
// holds as long as the key does.
void BuildInput(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Input", "Handles keyboard and GPIO input mapping and state queries.");
    m.F("map", "(actionId, key/pin)", "Maps an action to a key name (on a board, a GPIO number).");
    m.F("pressed", "(actionId)", "Returns true while the action's key is held down.");
    m.F("justPressed", "(actionId)", "Returns true if the action's key went down since the previous update.");
    m.F("released", "(actionId)", "Returns true if the action's key went up since the previous update.");
    // ORed means either source is enough: with the key up and the state set to true the action
    // counts as pressed, and it ends only when both are off. map() drops the external state, so
    // set has to come after it.
    m.F("set", "(actionId, state)",
        "External source of an action (I2C gamepad driver, expander, touch): ORed with its key/GPIO; an unmapped "
        "action becomes mapped with this source only and its edge lasts until the next set. map() clears it.");
    m.F("update", "()", "Reads the keys again, so that justPressed and released compare with this moment.");
}

// init comes first, since every other call names a port that it has opened. On the PC the module
// is a stub, and each text of a reading call says what the stub gives, so that zeros are not taken
// for a device's answer.
void BuildI2c(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "I2C", "Module for communication with devices using the I2C (Inter-Integrated Circuit) protocol.");
    m.F("init", "(port, sda, scl, freq)", "Opens an I2C port on the given pins and clock frequency (a stub that only reports it on the PC).");
    m.F("close", "(port)", "Closes an I2C port.");
    m.F("setTimeOut", "(port, ms)", "Sets a port's transfer timeout in milliseconds.");
    m.F("scan", "(port)", "Returns the list of device addresses that answer on a port ([0x50] from the PC's stub).");
    m.F("write", "(port, address, data_list)", "Writes a list of bytes to a device.");
    m.F("read", "(port, address, length)", "Reads length bytes from a device and returns them as a list (zeros on the PC).");
    m.F("transfer", "(port, address, write_data, read_len [, delay_us])",
        "Writes bytes to a device, then reads read_len bytes back as a list (zeros on the PC).");
    m.F("writeReg", "(port, address, reg, value)", "Writes a byte to a device's register.");
    m.F("readReg", "(port, address, reg)", "Reads a byte from a device's register (0 on the PC).");
    // The flag decides which byte is the high one: the bytes 0x12, 0x34 read as 0x3412 in
    // little-endian order and as 0x1234 in the other. It is optional here and in writeReg16,
    // giving 3 to 4 and 4 to 5 arguments.
    m.F("readReg16", "(port, address, reg, [littleEndian])", "Reads a 16-bit value from a device's register (0 on the PC).");
    m.F("writeReg16", "(port, address, reg, value, [littleEndian])", "Writes a 16-bit value to a device's register.");
    m.C("PORT0", "The first I2C port (0).");
    m.C("PORT1", "The second I2C port (1).");
}

// A scene draws on two other modules: the GridMap given to setGridMap and the sprites given to
// addSprite. update moves all of them and the camera; the drawing itself is Draw.scene, listed
// with the drawing functions.
void BuildScene(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Scene", "Management of scenes, cameras, sprite physics, and world boundaries.");
    m.R("new", "()", "Creates an empty scene.", "Scene");
    m.C("CLAMP", "Camera mode: stops at the specified boundaries (0).");
    m.C("FREE", "Camera mode: free movement without restrictions (1).");
    m.C("WRAP", "Camera mode: wraps around to the opposite side when crossing boundaries (2).");
    m.F("setGridMap", "(gridmap)", "Sets the GridMap the scene draws and collides its sprites with.");
    m.F("getGridMap", "()", "Returns the scene's GridMap, or nil.");
    m.F("addSprite", "(sprite)", "Adds a sprite to the scene; false when the scene is full.");
    m.F("removeSprite", "(sprite)", "Removes a sprite from the scene; false when it was not in it.");
    m.F("clearSprites", "()", "Removes every sprite from the scene.");
    m.F("spriteCount", "()", "Returns the number of sprites in the scene.");
    // Camera calls undo one another: setCamera ends a follow, so a script that calls it in each
    // frame never sees the camera track a sprite.
    m.F("setCamera", "(x, y)", "Moves the camera to x, y and stops following a sprite.");
    m.F("getCamera", "()", "Returns the camera position [x, y].");
    m.F("follow", "(sprite, [smoothFactor])", "Makes the camera follow a sprite, smoothFactor 0-1 (1 = at once).");
    m.F("unfollow", "()", "Stops the camera following a sprite.");
    m.F("setBounds", "(minX, minY, maxX, maxY)", "Limits the camera to the given boundaries.");
    // The extent is cells times tile size: a map of 40 x 30 cells with tiles of 16 x 16 pixels
    // covers 640 x 480 pixels. The GridMap must be set before this call.
    m.F("setBoundsFromGrid", "()", "Limits the camera to the extent of the scene's GridMap.");
    m.F("clearBounds", "()", "Removes the camera's boundaries.");
    m.F("cameraMode", "([modeX, modeY])", "Gets or sets, as a list [modeX, modeY], the camera mode of each axis.");
    m.F("update", "()", "Advances the scene: physics, collisions, sprite animation and the camera.");
    m.P("stepRate", "Fixed physics steps per second; 0 steps once per update.");
    m.F("sleepAll", "()", "Puts every physics body of the scene to sleep at the next update.");
    m.P("gravity", "Downward gravity of the scene's physics in pixels per second squared.");
    m.P("physics", "Whether update() runs the physics of the scene's sprites.");
    m.P("iters", "Solver iterations per physics step, 1 to 255.");
    // A cap on slow frames: with a value of 0.05, an update after 0.2 seconds advances the physics
    // by 0.05 only, so bodies lag behind real time instead of making one long jump.
    m.P("maxDelta", "Longest time in seconds one update advances the physics.");
    m.P("sleeping", "Whether bodies at rest go to sleep until something wakes them.");
}

// The wake calls prepare the next sleep, so they come before it, and wakeReason is read after it.
// wakeOnTimer counts in microseconds: two seconds are 2000000, and the default of 100 ms would be
// 100000.
void BuildPower(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Power", "Provides power management and low-power mode control functions.");
    m.F("wakeOnTimer", "(microseconds)", "Sets the timer that ends the next sleep, in microseconds.");
    m.F("wakeOnPin", "(pin, level)", "Lets a pin at the given level end the next sleep (no effect on the PC).");
    m.F("wakeOnGPIO", "(pin, level)", "Lets a GPIO pin at the given level end the next sleep (no effect on the PC).");
    m.F("sleep", "()", "Sleeps until the wake-up timer (100 ms without one).");
    m.F("wakeReason", "()", "Returns why the last sleep ended, one of the WAKE_ constants (WAKE_TIMER on the PC).");
    // The numbers have gaps, with no name for 1 or 5. Scripts should compare with the names, and a
    // new reason must carry the VM's number, not the next free one.
    m.C("WAKE_UNDEFINED", "Wake reason: not woken from a sleep (0).");
    m.C("WAKE_TIMER", "Wake reason: the wake-up timer (2).");
    m.C("WAKE_EXT0", "Wake reason: an external signal on one pin (3).");
    m.C("WAKE_EXT1", "Wake reason: an external signal on a set of pins (4).");
    m.C("WAKE_GPIO", "Wake reason: a GPIO pin (6).");
    m.C("WAKE_UART", "Wake reason: the serial port (7).");
}

// Setting a pixel, filling and clearing change the colours held for the strip; the LEDs follow
// when show is called. A script can therefore change many LEDs and send them once. setOrder only
// fits the colour order to the strip: colours are still given as r, g, b.
void BuildLed(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "LED", "Module for controlling WS2812 / NeoPixel LED strips.");
    m.R("new", "(pin, count)", "Creates a strip of count LEDs (1-1024) on a pin, all off.", "LED");
    m.C("GRB", "Colour order: green, red, blue (0).");
    m.C("RGB", "Colour order: red, green, blue (1).");
    m.C("BRG", "Colour order: blue, red, green (2).");
    m.C("RBG", "Colour order: red, blue, green (3).");
    m.C("GBR", "Colour order: green, blue, red (4).");
    m.C("BGR", "Colour order: blue, green, red (5).");
    m.F("setPixel", "(index, r, g, b)", "Sets the colour of one LED.");
    m.F("setHSV", "(index, h, s, v)", "Sets the colour of one LED from hue, saturation and value.");
    m.F("getPixel", "(index)", "Returns the colour [r, g, b] of one LED.");
    m.F("fill", "(r, g, b)", "Sets every LED to one colour.");
    m.F("fillHSV", "(h, s, v)", "Sets every LED to one colour from hue, saturation and value.");
    m.F("setBrightness", "(value)", "Sets the strip's brightness, 0-255.");
    m.F("clear", "()", "Turns every LED off (shown at the next show()).");
    m.F("show", "()", "Sends the colours to the strip.");
    m.F("length", "()", "Returns the number of LEDs.");
    m.F("setOrder", "(order)", "Sets the strip's colour order, one of the order constants.");
    m.F("close", "()", "Releases the strip; later calls on it throw.");
}

// Channels are named in three ways: tones use 0 to 3, samples use the constants S0 and S1 with the
// values 5 and 6, and noise takes no channel argument because it has one of its own. init comes
// before playing, as it opens the device.
void BuildSound(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "Sound", "Generates tones, noise and PCM, and manages multi-channel audio playback.");
    m.F("init", "()", "Opens the audio device; false if it cannot be opened.");
    m.F("close", "()", "Closes the audio device and silences every channel.");
    m.F("tone", "(channel, frequency, volume[, waveform, durationMs, priority])",
        "Plays a tone on channel 0-3. frequency in Hz, decimals allowed (65.406); waveform "
        "SQUARE/TRIANGLE/SAW/PULSE/SINE; durationMs 0 = until stopped; priority 0..255.");
    m.F("pulse", "(channel, frequency, volume, duty[, durationMs, priority])",
        "Plays a pulse wave of duty 1-99 percent on channel 0-3.");
    m.F("noise", "(volume, period[, mode, durationMs, priority])", "Plays noise of a period and NOISE_ mode on the noise channel.");
    m.F("fade", "(channel, targetVolume, durationMs)", "Changes a channel's volume to targetVolume over durationMs.");
    m.F("slideFreq", "(channel, targetFrequency, durationMs)", "Slides a channel's frequency to targetFrequency over durationMs.");
    m.F("slideDuty", "(channel, targetDuty, durationMs)", "Slides a pulse channel's duty to targetDuty over durationMs.");
    m.F("slideNoise", "(targetPeriod, durationMs)", "Slides the noise period to targetPeriod over durationMs.");
    // The rate is in tenths of a hertz, so 55 means 5.5 swings a second. The same unit holds for
    // pwm and tremolo; the three differ in what they move: frequency, duty and volume.
    m.F("vibrato", "(channel, depth, rateTenthsHz[, delayMs])", "Adds a vibrato of a depth and rate to a channel's frequency.");
    m.F("pwm", "(channel, depth, rateTenthsHz[, delayMs])", "Adds a sweep of a depth and rate to a pulse channel's duty.");
    m.F("tremolo", "(channel, depth, rateTenthsHz[, delayMs])", "Adds a tremolo of a depth and rate to a channel's volume.");
    m.F("setRelease", "(channel, releaseMs)", "Sets the fade-out time of a channel's notes when they stop.");
    m.F("envelope", "(channel, attackMs, decayMs, sustainVolume, releaseMs)",
        "Sets the attack, decay, sustain and release envelope of a channel.");
    // Slots 0 to 31 are the 32 that MAX_SAMPLES states, so the two texts change together. The slot
    // number is what playSample and unloadSample take later.
    m.F("loadSample", "(sampleId, bytes, originalFreq)",
        "Loads signed 8-bit PCM from Bytes into sample slot 0-31, recorded at originalFreq Hz.");
    m.F("playSample", "(channel, sampleId, freq, loop)", "Plays a loaded sample on channel S0 or S1 at freq Hz.");
    m.F("unloadSample", "(sampleId)", "Frees a sample slot.");
    m.F("loadMusic", "(bytesOrPath)", "Loads a KIVO music sequence from Bytes or a project-relative path.");
    m.F("unloadMusic", "()", "Frees the loaded music.");
    m.F("playMusic", "([loop])", "Plays the loaded music from its start, looping when loop is true.");
    m.F("seekMusic", "(ms)", "Moves the music's playback to ms milliseconds.");
    m.F("stopMusic", "()", "Stops the music.");
    m.F("pauseMusic", "()", "Pauses the music.");
    m.F("resumeMusic", "()", "Resumes paused music.");
    m.F("setMusicVolume", "(volume)", "Sets the music's volume, 0-255.");
    m.F("isMusicPlaying", "()", "Returns true while the music plays.");
    m.F("stop", "(channel)", "Stops a channel.");
    m.F("stopAll", "()", "Stops every channel.");
    m.F("setVolume", "(channel, volume)", "Sets a channel's volume, 0-255.");
    m.F("setMasterVolume", "(volume)", "Sets the volume of all output, 0-255.");
    m.F("isPlaying", "(channel)", "Returns true while a channel sounds.");
    m.C("SQUARE", "Waveform: square wave (0).");
    m.C("TRIANGLE", "Waveform: triangle wave (1).");
    m.C("SAW", "Waveform: sawtooth wave (2).");
    m.C("PULSE", "Waveform: pulse wave (3).");
    m.C("SINE", "Waveform: sine wave (4).");
    m.C("NOISE_WHITE", "Noise mode: white noise (0).");
    m.C("NOISE_PERIODIC", "Noise mode: periodic noise (1).");
    m.C("NOISE_SHORT", "Noise mode: short/noisy burst mode (2).");
    m.C("NOISE_DARK", "Noise mode: filtered dark noise (3).");
    m.C("S0", "First PCM sample channel identifier (5).");
    m.C("S1", "Second PCM sample channel identifier (6).");
    m.C("MAX_VOLUME", "Largest volume (255).");
    m.C("MAX_SAMPLES", "Number of sample slots (32).");
    // The rate is one of two values, so the text ends without a number in parentheses and promises
    // no fixed one. Keep it that way, or the value would be read as a constant of the VM.
    m.C("SAMPLE_RATE", "Output rate of the audio device in Hz, 22050 or 44100.");
}

// The node is a holder for functions that belong to no module: scripts call them by their bare
// names, without "_NativeStd" in front. Several share a name or a purpose with a module's
// function, such as cls, which clears the console here and the view in Draw.
void BuildNativeStd(TModuleInfoManager& docs) {
    TModuleBuilder m(docs, "_NativeStd", "Built-in standard library functions available globally.");
    m.F("readLine", "()", "Reads one line typed on the console, without its line end.");
    m.F("clock", "()", "Returns the milliseconds since the program was loaded.");
    m.F("pause", "(milliseconds)", "Waits for the given number of milliseconds.");
    m.F("time", "([format])", "Returns the local date and time as text, in a strftime format when one is given.");
    // Truncating differs from rounding down below zero: int(-2.7) gives -2, while Math.floor(-2.7)
    // gives -3.
    m.F("int", "(value)", "Converts a number or boolean to an integer, truncating a float toward zero.");
    m.F("float", "(value)", "Converts a number or boolean to a float.");
    m.F("chr", "(code)", "Returns the one-character string of a character code 0-255 (empty for 0).");
    m.F("abs", "(number)", "Returns the absolute value of a number.");
    m.F("round", "(number)", "Rounds a number to the nearest whole number, halves away from zero.");
    m.F("sqrt", "(number)", "Returns the square root of a number.");
    // The square root of x * x + y * y: a vector 3, 4 has the length 5. Scripts use the name as it
    // is spelled here.
    m.F("vlenght", "(x, y)", "Returns the length of the vector x, y.");
    // Each component takes one byte, red highest: rgb(255, 128, 0) is 0xFF8000, the form that
    // Draw.color expects.
    m.F("rgb", "(red, green, blue)", "Returns the colour 0xRRGGBB of three components 0-255.");
    m.F("randomize", "(seed)", "Seeds the random number generator.");
    m.F("random", "([max] | [min, max])",
        "Returns a random number: any 32-bit value, 0 to max, or min to max (floats give floats).");
    m.F("len", "(value)", "Returns the length of a string, list or map.");
    m.F("memUse", "()", "Returns the total memory currently allocated by the KIVO VM.");
    m.F("memFree", "()", "Returns the free memory of the board (0 on the PC).");
    // Reading clears the code, so a second call gives 0. A script that needs the value twice has
    // to store it.
    m.F("vmerror", "()", "Returns the last VM error code and resets it to 0 (no error).");
    // The list has no 3, so the numbers are identifiers and not a count. A new board gets the
    // number the VM reports, added to this text.
    m.F("platform", "()",
        "Returns an integer identifying the platform: 1=ESP32, 2=ESP32-S3, 4=PC, 5=Web, 6=ESP32-P4, 7=ESP32-S31.");
    m.F("reboot", "()",
        "Restarts the board: it boots again and runs the program its app.cfg names. On the PC it throws an exception.");
    m.F("ink", "(color)", "Sets the console's text colour on a board; accepted and ignored on the PC.");
    m.F("paper", "(color)", "Sets the console's background colour on a board; accepted and ignored on the PC.");
    m.F("cls", "()", "Clears the console.");
    m.F("encode64", "(string)", "Returns the Base64 encoding of a string.");
    m.F("decode64", "(string)", "Returns the string decoded from Base64 text.");
}

}  // namespace

// Fills an empty manager with all 21 modules, in the order of the calls. Each routine stands alone
// and reads nothing from the others. A new module needs its routine and a call here, as no other
// place runs it. Call this once per manager: a second call would ask AddModule for each name
// again.
void BuildModuleCatalogue(TModuleInfoManager& docs) {
    BuildDisplay(docs);
    BuildFile(docs);
    BuildJson(docs);
    BuildMath(docs);
    BuildDraw(docs);
    BuildBytes(docs);
    BuildBitmap(docs);
    BuildSprite(docs);
    BuildGpio(docs);
    BuildGc(docs);
    BuildHttp(docs);
    BuildMqtt(docs);
    BuildGridMap(docs);
    BuildTimer(docs);
    BuildInput(docs);
    BuildI2c(docs);
    BuildScene(docs);
    BuildPower(docs);
    BuildLed(docs);
    BuildSound(docs);
    BuildNativeStd(docs);
}
