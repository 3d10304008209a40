// Linked into every fuzz target. Each input allocates and frees anew; with AddressSanitizer's
// default 256 MB quarantine those blocks keep landing on fresh pages, so every run paid page
// faults and pattern fills and the resident size climbed past 400 MB. A small quarantine still
// catches a use after free within one input, which is where these parsers would make one.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
