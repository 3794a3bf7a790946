/*
 * Checks the byte buffers of the Bytes module by calling its natives directly on the value stack,
 * with no program compiled. The fixture loads the module into a fresh VM, and the tests create
 * buffers through it and call methods found in each buffer's own member table. Results stay on the
 * value stack, so a collection cannot take them in the middle of a test. Where the natives alone
 * would not show enough, the tests look at the buffer record itself. After each test the base
 * class checks that the VM's memory count is back to zero.
 */
#include "module_calls.h"

#include "natives/bytes_module.h"

#include <cstdlib>

namespace {

class BytesTest : public ModuleTest {
protected:
    // The base must come first: it creates the VM that the module is loaded into.
    void SetUp() override {
        ModuleTest::SetUp();
        bytes = use("Bytes");
    }
    // The result is kept on the value stack by call(), so a buffer can be passed straight into
    // another call.
    Value buffer(int size) { return call(bytes, "new", {make_int(size)}); }
    ObjModule* bytes = nullptr;
};

TEST_F(BytesTest, NewBuffersAreZeroFilled) {
    // Dirty the allocator first, so leftovers would show.
    for (int k = 0; k < 8; ++k) {
        Value b = buffer(4096);
        method(b, "fill", {make_int(0xAB)});
    }
    call(use("GC"), "collect");
    Value b = buffer(4096);
    BytesBuffer* record = bytes_buffer_of(b);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->length, 4096u);
    // Reads the record's memory directly, so the check does not depend on the read methods.
    for (uint32_t k = 0; k < record->length; ++k) ASSERT_EQ(record->data[k], 0) << k;
    EXPECT_TRUE(is_int_value(method(b, "size"), 4096));
}

TEST_F(BytesTest, LittleEndianLayout) {
    Value b = buffer(8);
    EXPECT_TRUE(is_nil(method(b, "write32", {make_int(0), make_int(0x04030201)})));
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(is_int_value(method(b, "read", {make_int(k)}), k + 1)) << k;
    // The index counts elements of the method's width, not bytes: read16 at 1 covers bytes 2 and
    // 3, here 03 04, giving 0x0403. In the same way write16 at 3 lands on bytes 6 and 7, and
    // read32 at 1 starts at byte 4.
    EXPECT_TRUE(is_int_value(method(b, "read16", {make_int(1)}), 0x0403));

    method(b, "write16", {make_int(3), make_int(0x1FFFF)});  // low 16 bits only
    EXPECT_TRUE(is_int_value(method(b, "read", {make_int(6)}), 0xFF));
    EXPECT_TRUE(is_int_value(method(b, "read", {make_int(7)}), 0xFF));
    // 16-bit reads are unsigned, so FF FF gives 65535 and not -1, while read32 gives a signed
    // value.
    EXPECT_TRUE(is_int_value(method(b, "read16", {make_int(3)}), 0xFFFF));
    EXPECT_TRUE(is_int_value(method(b, "read32", {make_int(1)}), -65536));  // 00 00 FF FF

    method(b, "write32", {make_int(0), make_int(-2)});
    EXPECT_TRUE(is_int_value(method(b, "read", {make_int(0)}), 254));
    EXPECT_TRUE(is_int_value(method(b, "read32", {make_int(0)}), -2));
    // Values too wide for the element are cut to their low bits, not refused: 300 - 256 = 44, and
    // -1 below becomes 255.
    method(b, "write", {make_int(0), make_int(300)});
    EXPECT_TRUE(is_int_value(method(b, "read", {make_int(0)}), 44));
    method(b, "write", {make_int(1), make_int(-1)});
    EXPECT_TRUE(is_int_value(method(b, "read", {make_int(1)}), 255));
    method(b, "fill", {make_int(0x1FF)});
    EXPECT_TRUE(is_int_value(method(b, "read32", {make_int(1)}), -1));
}

TEST_F(BytesTest, RangeErrors) {
    // Five bytes hold two whole 16-bit elements and one 32-bit element. read16 at 2 would need
    // bytes 4 and 5, and read32 at 1 would need bytes 4 to 7, so both are refused although they
    // start inside the buffer.
    Value b = buffer(5);
    struct Case { const char* method; int index; const char* message; };
    // A negative index is reported as an unsigned 32-bit number, so -1 appears as 4294967295.
    for (const Case& c : {Case{"read16", 2, "Index 2 is out of range in 'read16()'."},
                          Case{"read32", 1, "Index 1 is out of range in 'read32()'."},
                          Case{"read", 5, "Index 5 is out of range in 'read()'."},
                          Case{"read", -1, "Index 4294967295 is out of range in 'read()'."}}) {
        EXPECT_EQ(raised(method(b, c.method, {make_int(c.index)})), std::string("ERR_INDEX_OUT_OF_RANGE: ") + c.message);
    }
    EXPECT_EQ(raised(method(b, "write32", {make_int(2), make_int(0)})),
              "ERR_INDEX_OUT_OF_RANGE: Index 2 is out of range in 'write32()'.");
    // The last whole pair, bytes 2 and 3, is still readable; the fifth byte can only be reached
    // with the single-byte methods.
    EXPECT_TRUE(is_int_value(method(b, "read16", {make_int(1)}), 0));
    EXPECT_EQ(raised(method(buffer(0), "read", {make_int(0)})), "ERR_INDEX_OUT_OF_RANGE: Index 0 is out of range in 'read()'.");
}

TEST_F(BytesTest, Misuse) {
    EXPECT_EQ(raised(call(bytes, "new", {make_int(-1)})), "ERR_INVALID_VALUE: Size for 'Bytes.new()' can't be negative.");
    // Even a float with a whole value is refused; there is no silent conversion to an integer.
    EXPECT_EQ(raised(call(bytes, "new", {make_float(2.0)})), "ERR_TYPE_MISMATCH: Size argument for 'Bytes.new()' must be an integer.");
    EXPECT_EQ(raised(call(bytes, "new")), "ERR_INVALID_ARG_NUMBER: Function 'Bytes.new()' expects 1 argument, but got 0.");
    EXPECT_EQ(raised(call(bytes, "clone", {make_int(1)})), "ERR_TYPE_MISMATCH: Argument for 'Bytes.clone()' must be a Bytes object.");
    Value b = buffer(4);
    EXPECT_EQ(raised(method(b, "read")), "ERR_INVALID_ARG_NUMBER: Method 'read()' expects 1 argument, but got 0.");
    EXPECT_EQ(raised(method(b, "write16", {make_int(0)})), "ERR_INVALID_ARG_NUMBER: Method 'write16()' expects 2 arguments, but got 1.");
    EXPECT_EQ(raised(method(b, "read32", {make_float(0)})), "ERR_TYPE_MISMATCH: Index argument for 'read32()' must be an integer.");
    EXPECT_EQ(raised(method(b, "size", {make_int(1)})), "ERR_INVALID_ARG_NUMBER: Method 'size()' expects 0 arguments, but got 1.");
    EXPECT_EQ(raised(method(b, "fill", {str("x")})), "ERR_TYPE_MISMATCH: Argument for 'fill()' must be an integer.");
    // A value that is not an integer is refused, and nothing is written.
    EXPECT_EQ(raised(method(b, "write", {make_int(0), make_float(1.5)})),
              "ERR_TYPE_MISMATCH: Value argument for 'write()' must be an integer.");
    EXPECT_TRUE(is_int_value(method(b, "read", {make_int(0)}), 0));
    // The methods called on something else than a buffer.
    Value fill = NIL_VAL;
    // method() uses the same object for the lookup and as the receiver, so the native is taken out
    // of the table here and called by hand with the integer 3 in the receiver's slot.
    ASSERT_TRUE(table_get(&as<ObjAbstract>(b)->members, make_obj(copy_string("fill")), &fill));
    Value* slots = vm.stack_top;
    push(make_int(3));
    push(make_int(0));
    // The argument count leaves out the receiver: two slots are pushed, but only one is an
    // argument.
    Value r = as<ObjNative>(fill)->function(1, slots);
    vm.stack_top = slots;
    EXPECT_EQ(raised(r), "ERR_TYPE_MISMATCH: Method 'fill()' must be called on a Bytes object.");
}

TEST_F(BytesTest, CloneIsIndependentAndPrintsAsBytes) {
    Value a = buffer(3);
    method(a, "write", {make_int(2), make_int(7)});
    Value c = call(bytes, "clone", {a});
    // Changes the original after the copy was made; the clone must still read 7, which shows that
    // the two share no memory.
    method(a, "write", {make_int(2), make_int(9)});
    EXPECT_TRUE(is_int_value(method(c, "read", {make_int(2)}), 7));
    EXPECT_TRUE(is_int_value(method(c, "size"), 3));
    EXPECT_TRUE(is_int_value(method(call(bytes, "clone", {buffer(0)}), "size"), 0));

    ObjAbstract* o = as<ObjAbstract>(c);
    // The text is allocated for the caller, who has to free it.
    char* text = o->to_text_fn(o);
    EXPECT_STREQ(text, "<bytes>");
    std::free(text);
    // Released with DELOBJ and then freed by the collector: the second call
    // of the free callback finds nothing left to give back.
    release_object(o);
    // The object itself is still on the value stack, only its buffer is gone. The second call
    // comes when TearDown frees the VM, and the memory count checked there must still end at zero.
    EXPECT_EQ(bytes_buffer_of(c), nullptr);
}

}  // namespace
