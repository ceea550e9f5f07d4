// sfxgen: synthesises the game's sound clips from text recipes (assets/audio/*.json) into 16-bit PCM
// WAV files. Effects are short layered tones (FM bells, plucks, filtered noise) with a small room
// reverb; a recipe with "loop": true is rendered so that its end flows into its start without a seam.
//
//   sfxgen --out DIR recipe.json...
//
// Recipe members: "name", "sampleRate" (44100), "length" (seconds; default: end of the last voice plus
// its tail), "gain" (peak level 0..1), "loop", "reverb" {"mix", "decay"}, "voices" [voice...] and, for
// music, "bpm", "beatsPerBar", "chords" [[note...]...] with "pad", "bass", "arp" voice templates and a
// "melody" {template..., "notes": [[note, beat, beats]...]}.
// Voice members: "start", "dur", "note" ("C#5") or "freq", "wave" (sine, triangle, square, saw, noise,
// fm), "gain", "attack", "release" (exponential tail time), "glide" (octaves over dur), "fmRatio",
// "fmIndex", "lowpass" (Hz, or [from, to] swept over the voice), "vibrato" [rate Hz, depth in octaves],
// "pan" is ignored (the clips are mono).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <vorbis/vorbisenc.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kPi = 3.14159265358979323846;

double NoteFreq(const std::string& n) {
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (n.size() < 2 || n[0] < 'A' || n[0] > 'G')
        throw std::runtime_error("bad note '" + n + "'");
    int s = semis[n[0] - 'A'];
    size_t i = 1;
    if (n[i] == '#')
        ++s, ++i;
    else if (n[i] == 'b')
        --s, ++i;
    int octave = std::stoi(n.substr(i));
    int midi = (octave + 1) * 12 + s;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

struct Voice {
    double start = 0, dur = 0.1, freq = 440, gain = 0.5, attack = 0.005, release = 0.1, glide = 0;
    double fmRatio = 2, fmIndex = 0, lpFrom = 0, lpTo = 0, vibRate = 0, vibDepth = 0;
    std::string wave = "sine";
    uint32_t seed = 1;
};

Voice ParseVoice(const json& j, const Voice& base = {}) {
    Voice v = base;
    v.start = j.value("start", v.start);
    v.dur = j.value("dur", v.dur);
    if (j.contains("note"))
        v.freq = NoteFreq(j["note"].get<std::string>());
    v.freq = j.value("freq", v.freq);
    v.gain = j.value("gain", v.gain);
    v.attack = j.value("attack", v.attack);
    v.release = j.value("release", v.release);
    v.glide = j.value("glide", v.glide);
    v.fmRatio = j.value("fmRatio", v.fmRatio);
    v.fmIndex = j.value("fmIndex", v.fmIndex);
    v.wave = j.value("wave", v.wave);
    if (j.contains("lowpass")) {
        if (j["lowpass"].is_array()) {
            v.lpFrom = j["lowpass"][0].get<double>();
            v.lpTo = j["lowpass"][1].get<double>();
        } else {
            v.lpFrom = v.lpTo = j["lowpass"].get<double>();
        }
    }
    if (j.contains("vibrato")) {
        v.vibRate = j["vibrato"][0].get<double>();
        v.vibDepth = j["vibrato"][1].get<double>();
    }
    return v;
}

// Seconds a voice keeps sounding after its start: the held part plus a tail down to about -43 dB.
double Span(const Voice& v) {
    return v.dur + v.release * 5.0;
}

// Adds the voice into buf; samples past the end wrap to the start when wrap is set (loops).
void Render(const Voice& v, std::vector<double>& buf, int rate, bool wrap) {
    size_t total = static_cast<size_t>(Span(v) * rate);
    size_t first = static_cast<size_t>(v.start * rate);
    double phase = 0, modPhase = 0, lp = 0;
    std::mt19937 rng(v.seed);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    for (size_t i = 0; i < total; ++i) {
        double t = double(i) / rate;
        double env;
        if (t < v.attack)
            env = t / std::max(v.attack, 1e-6);
        else if (t < v.dur)
            env = 1.0;
        else
            env = std::exp(-(t - v.dur) / std::max(v.release, 1e-4));
        // A short fade-in of the decay for held notes keeps the sustain from sounding flat.
        if (t >= v.attack && v.dur > 0.25)
            env *= 0.85 + 0.15 * std::exp(-(t - v.attack) * 3.0);
        double glideT = std::min(t / std::max(v.dur, 1e-4), 1.0);
        double f = v.freq * std::pow(2.0, v.glide * glideT);
        if (v.vibRate > 0)
            f *= std::pow(2.0, v.vibDepth * std::sin(2 * kPi * v.vibRate * t));
        phase += f / rate;
        phase -= std::floor(phase);
        double s = 0;
        if (v.wave == "sine") {
            s = std::sin(2 * kPi * phase);
        } else if (v.wave == "triangle") {
            s = 4.0 * std::abs(phase - 0.5) - 1.0;
        } else if (v.wave == "square") {
            s = phase < 0.5 ? 0.6 : -0.6;
        } else if (v.wave == "saw") {
            s = 2.0 * phase - 1.0;
        } else if (v.wave == "noise") {
            s = uni(rng);
        } else if (v.wave == "fm") {
            modPhase += f * v.fmRatio / rate;
            modPhase -= std::floor(modPhase);
            // The modulation fades faster than the tone: bright strike, soft ring (a bell).
            double idx = v.fmIndex * (0.35 + 0.65 * std::exp(-t * 6.0));
            s = std::sin(2 * kPi * phase + idx * std::sin(2 * kPi * modPhase));
        }
        if (v.lpFrom > 0) {
            double cut = v.lpFrom + (v.lpTo - v.lpFrom) * std::min(t / std::max(Span(v), 1e-4), 1.0);
            double a = 1.0 - std::exp(-2 * kPi * cut / rate);
            lp += a * (s - lp);
            s = lp;
        }
        size_t idx = first + i;
        if (idx >= buf.size()) {
            if (!wrap)
                break;
            idx %= buf.size();
        }
        buf[idx] += s * env * v.gain;
    }
}

// A small Schroeder room: four combs into two all-passes.
std::vector<double> Reverb(const std::vector<double>& in, int rate, double decay) {
    const double combMs[] = {29.7, 37.1, 41.1, 43.7};
    const double apMs[] = {5.0, 1.7};
    std::vector<double> out(in.size(), 0.0);
    for (double ms : combMs) {
        size_t d = static_cast<size_t>(ms * rate / 1000);
        double g = std::pow(0.001, (ms / 1000) / std::max(decay, 0.05));
        std::vector<double> line(d, 0.0);
        size_t p = 0;
        double damp = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            double y = line[p];
            damp = y * 0.6 + damp * 0.4;
            line[p] = in[i] + damp * g;
            p = (p + 1) % d;
            out[i] += y * 0.25;
        }
    }
    for (double ms : apMs) {
        size_t d = static_cast<size_t>(ms * rate / 1000);
        std::vector<double> line(d, 0.0);
        size_t p = 0;
        for (double& x : out) {
            double b = line[p];
            double y = -0.5 * x + b;
            line[p] = x + 0.5 * y;
            p = (p + 1) % d;
            x = y;
        }
    }
    return out;
}

// Ogg Vorbis, mono, variable bit rate: about a tenth of the 16-bit PCM size at this quality, which
// the game's sound effects and music loops do not audibly lose.
void WriteOgg(const fs::path& path, const std::vector<double>& s, int rate) {
    constexpr float kQuality = 0.3f; // libvorbis scale -0.1 .. 1.0; 0.3 is about 80 kbit/s for mono
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, kQuality) != 0)
        throw std::runtime_error("the Vorbis encoder does not take this sample rate");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "kb-sfxgen");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x4b42); // any serial number: one stream per file

    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    ogg_page og;
    ogg_packet op;
    auto writePage = [&] {
        o.write(reinterpret_cast<const char*>(og.header), og.header_len),
            o.write(reinterpret_cast<const char*>(og.body), og.body_len);
    };
    {
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &codebooks);
        while (ogg_stream_flush(&os, &og) != 0)
            writePage();
    }
    // Whole clip in blocks, then the end of stream; every finished packet goes to pages as it comes.
    constexpr size_t kBlock = 4096;
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0)
                    writePage();
            }
        }
    };
    for (size_t at = 0; at < s.size(); at += kBlock) {
        size_t n = std::min(kBlock, s.size() - at);
        float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
            buf[0][i] = static_cast<float>(std::clamp(s[at + i], -1.0, 1.0));
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og) != 0)
        writePage();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (!o)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<Voice> MusicVoices(const json& r) {
    std::vector<Voice> out;
    double beat = 60.0 / r.value("bpm", 80.0);
    int perBar = r.value("beatsPerBar", 4);
    const json& chords = r["chords"];
    uint32_t seed = 7;
    for (size_t bar = 0; bar < chords.size(); ++bar) {
        double barStart = bar * perBar * beat;
        std::vector<double> freqs;
        for (auto& n : chords[bar])
            freqs.push_back(NoteFreq(n.get<std::string>()));
        if (r.contains("pad")) {
            for (size_t k = 1; k < freqs.size(); ++k) {
                Voice v = ParseVoice(r["pad"]);
                v.start = barStart;
                v.dur = perBar * beat;
                v.freq = freqs[k] * (1.0 + 0.0015 * (k % 2 ? 1 : -1)); // a slight detune breathes
                out.push_back(v);
            }
        }
        if (r.contains("bass")) {
            Voice v = ParseVoice(r["bass"]);
            v.freq = freqs[0];
            for (int b : {0, 2}) {
                Voice x = v;
                x.start = barStart + b * beat;
                x.dur = beat * 1.5;
                out.push_back(x);
            }
        }
        if (r.contains("arp")) {
            const json& a = r["arp"];
            double step = a.value("step", 0.5) * beat;
            int octave = a.value("octave", 1);
            auto pattern = a["pattern"].get<std::vector<int>>();
            int steps = static_cast<int>(perBar * beat / step + 0.5);
            for (int s = 0; s < steps; ++s) {
                int idx = pattern[s % pattern.size()];
                if (idx < 0)
                    continue;
                Voice v = ParseVoice(a);
                v.start = barStart + s * step;
                v.freq = freqs[1 + idx % (freqs.size() - 1)] * std::pow(2.0, octave);
                v.seed = seed++;
                out.push_back(v);
            }
        }
    }
    if (r.contains("melody")) {
        const json& m = r["melody"];
        for (auto& n : m["notes"]) {
            Voice v = ParseVoice(m);
            v.freq = NoteFreq(n[0].get<std::string>());
            v.start = n[1].get<double>() * beat;
            v.dur = n[2].get<double>() * beat * 0.9;
            out.push_back(v);
        }
    }
    return out;
}

void Make(const fs::path& recipePath, const fs::path& outDir) {
    std::ifstream in(recipePath);
    json r = json::parse(in);
    std::string name = r.at("name").get<std::string>();
    int rate = r.value("sampleRate", 44100);
    bool loop = r.value("loop", false);
    std::vector<Voice> voices;
    uint32_t seed = 1;
    if (r.contains("voices"))
        for (auto& v : r["voices"]) {
            voices.push_back(ParseVoice(v));
            voices.back().seed = seed++;
        }
    double length = r.value("length", 0.0);
    if (r.contains("chords")) {
        auto music = MusicVoices(r);
        voices.insert(voices.end(), music.begin(), music.end());
        if (length <= 0)
            length = r["chords"].size() * r.value("beatsPerBar", 4) * 60.0 / r.value("bpm", 80.0);
    }
    if (length <= 0)
        for (auto& v : voices)
            length = std::max(length, v.start + Span(v));
    std::vector<double> buf(static_cast<size_t>(length * rate), 0.0);
    for (auto& v : voices)
        Render(v, buf, rate, loop);
    if (r.contains("reverb")) {
        double mix = r["reverb"].value("mix", 0.2), decay = r["reverb"].value("decay", 0.5);
        std::vector<double> wet;
        if (loop) {
            // Run the room over two rounds and keep the second, so the tail of the end rings into the start.
            std::vector<double> twice(buf);
            twice.insert(twice.end(), buf.begin(), buf.end());
            auto w = Reverb(twice, rate, decay);
            wet.assign(w.begin() + static_cast<long>(buf.size()), w.end());
        } else {
            wet = Reverb(buf, rate, decay);
        }
        for (size_t i = 0; i < buf.size(); ++i)
            buf[i] = buf[i] * (1 - mix) + wet[i] * mix * 2.5;
    }
    double peak = 1e-9;
    for (double x : buf)
        peak = std::max(peak, std::abs(x));
    double g = r.value("gain", 0.8) / peak;
    for (double& x : buf)
        x *= g;
    if (!loop) {
        // Ends fade to silence so a clip never stops with a click.
        size_t fade = std::min(buf.size(), static_cast<size_t>(rate * 0.01));
        for (size_t i = 0; i < fade; ++i)
            buf[buf.size() - 1 - i] *= double(i) / fade;
    }
    WriteOgg(outDir / (name + ".ogg"), buf, rate);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Synthesises sound clips from recipes."};
    std::string out;
    std::vector<std::string> recipes;
    app.add_option("--out", out, "Output folder")->required();
    app.add_option("recipes", recipes, "Recipe files")->required();
    CLI11_PARSE(app, argc, argv);
    std::error_code ec;
    fs::create_directories(out, ec);
    for (auto& r : recipes) {
        try {
            Make(r, out);
        } catch (const std::exception& e) {
            std::cerr << "sfxgen: " << r << ": " << e.what() << "\n";
            return 1;
        }
    }
    return 0;
}
