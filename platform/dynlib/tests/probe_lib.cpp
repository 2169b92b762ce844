// A minimal plug-in for the loader's tests.
extern "C" __attribute__((visibility("default"))) int NdProbe() { return 42; }
extern "C" int HiddenProbe() { return 1; }
