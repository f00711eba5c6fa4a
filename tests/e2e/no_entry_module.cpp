// NoEntry.kpx: a loadable module that lacks AutoRegister, for the host's load-failure tests.
extern "C" int KpxNotAPlugin() { return 0; }
