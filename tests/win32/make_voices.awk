# Writes `count` wavetable voices of many shapes (usage: awk -v seed=S -v
# count=N -v first=F -f make_voices.awk): sines with overtones, pulses of
# every width, saws, triangles, noise, silence, extremes and single spikes,
# numbered from `first`, with varied spacing, line ends and blank lines.
function clamp(v) { v = int(v); return v > 127 ? 127 : (v < -128 ? -128 : v) }
function hex(v) { return sprintf("%02X", v < 0 ? v + 256 : v) }
BEGIN {
    srand(seed)
    pi = atan2(0, -1)
    for (n = 0; n < count; n++) {
        kind = n % 9
        a = 20 + rand() * 107
        for (i = 0; i < 32; i++) {
            t = i / 32
            if (kind == 0) v = a * sin(2 * pi * t) + a / (2 + int(rand() * 4)) * sin(2 * pi * t * (2 + int(n / 9) % 5))
            else if (kind == 1) v = t < (1 + n % 31) / 32 ? a : -a
            else if (kind == 2) v = a * (2 * t - 1)
            else if (kind == 3) v = a * (1 - 4 * (t < 0.5 ? (0.5 - t > 0.25 ? 0.5 - t : t) : 0) ) * (t < 0.5 ? 1 : -1)
            else if (kind == 4) v = rand() * 256 - 128
            else if (kind == 5) v = (n % 2) ? 0 : -128 + 255 * (i % 2)
            else if (kind == 6) v = i == n % 32 ? a : 0
            else if (kind == 7) v = a * sin(2 * pi * t) * sin(2 * pi * t) * sin(2 * pi * t)
            else v = a * sin(2 * pi * t + rand() * 0.3) + (rand() - 0.5) * 8
            s[i] = hex(clamp(v))
        }
        line = "@s" (first + n) " = {"
        for (i = 0; i < 32; i++) line = line (n % 3 == 0 && i % 8 == 0 ? "  " : " ") s[i]
        printf "%s }%s%s", line, (n % 4 == 0 ? "\n" : "\r\n"), (n % 7 == 0 ? "\r\n" : "")
    }
}
