// gen_esp32part CSV BIN: the binary partition table of a CSV table.
#include "Esp32PartitionTable.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gen_esp32part CSV BIN\n";
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<esp32part::Entry> entries;
    std::vector<std::uint8_t> table;
    std::string error;
    // The checks run in order: ToBinary sees entries only after ParseCsv has accepted the text,
    // and whichever fails leaves its message in error. Nothing has been written at this point, so
    // a bad table leaves BIN as it was.
    if (!esp32part::ParseCsv(text.str(), entries, error) || !esp32part::ToBinary(entries, table, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    // Beside the target, then renamed: a failed run leaves no half table.
    const std::string temp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
        out.flush();
        // Tested after the flush, since a full disk may show only when the buffered bytes go out.
        if (!out) {
            std::cerr << "cannot write " << argv[2] << "\n";
            std::remove(temp.c_str());
            return 1;
        }
    }
    // The block above has closed the stream, so what gets renamed is a finished file.
    if (std::rename(temp.c_str(), argv[2]) != 0) {
        std::cerr << "cannot write " << argv[2] << "\n";
        std::remove(temp.c_str());
        return 1;
    }
    std::cout << "Parsed " << entries.size() << " partitions, wrote " << argv[2] << "\n";
    return 0;
}
