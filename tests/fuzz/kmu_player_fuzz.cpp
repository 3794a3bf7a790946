// Arbitrary tracker JSON through the preview's song builder into the
// preview synthesiser, rendered for a few seconds at both rates with seeks,
// loop ranges, mixer switches and auditions between blocks. Nothing may
// crash, overflow or hang, and every sample stays within 16 bits but -32768.
#include "music/MusicText.h"
#include "music/uKmuPlayer.h"
#include "shell/IdeServices.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size > 100000) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::uint32_t mix = 2166136261u;
    for (size_t i = 0; i < size; ++i) mix = (mix ^ data[i]) * 16777619u;
    for (int rate : {22050, 44100}) {
        std::unique_ptr<TSongDef> song;
        try {
            song = MusicText::SongFromJson(bytes);
        } catch (const EIdeError&) {
            return 0;
        }
        const TSongInstrument audition = song->instruments.empty() ? TSongInstrument{} : song->instruments[mix % song->instruments.size()];
        const int rows = static_cast<int>(song->rows.size());
        TKmuPlayer player(std::move(song), rate);
        player.Restart();
        std::int16_t block[2 * 512];
        const int blocks = 3 * rate / 512;  // three seconds
        for (int b = 0; b < blocks; ++b) {
            std::uint32_t r = mix ^ (std::uint32_t(b) * 2654435761u);
            switch (r % 16) {
            case 0: player.SeekRow(int(r >> 8) % (rows + 2) - 1); break;
            case 1: player.SetLoopRange(int(r >> 8) % (rows + 1), int(r >> 16) % (rows + 1)); break;
            case 2: player.SetMute(int(r >> 8) % 5, r & 0x100); break;
            case 3: player.SetSolo(int(r >> 8) % 5, r & 0x100); break;
            case 4: player.EnterPreviewMode(); break;
            case 5: player.PreviewNote(audition, int(r >> 8) % 140 - 6, int(r >> 16) % 300 - 20); break;
            case 6: player.ReleasePreviewNote(); break;
            case 7: if (b > blocks / 2) player.RequestStop(); break;
            default: break;
            }
            const int n = player.Render(block, 512);
            if (n < 0 || n > 512) std::abort();
            for (int i = 0; i < 2 * n; ++i)
                if (block[i] == -32768) std::abort();
            for (int c = 0; c < 5; ++c)
                if (player.ChannelMeter(c) < 0 || player.ChannelMeter(c) > 255) std::abort();
            player.PlayingRow();
            if (n < 512) break;
        }
    }
    return 0;
}
