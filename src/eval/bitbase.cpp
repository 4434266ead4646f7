#include "eval/bitbase.h"

uint32_t KpkBitbase[KpkIndexCount / 32];

void buildKpkBitbase() {}
