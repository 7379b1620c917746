// SPDX-License-Identifier: BSD-2-Clause
/* A program of a library user: encrypts the rows of the Sorvex sample vector
 * table with the installed libsorvex and compares every form's output with
 * the table. Built with nothing but the installed header (C99).
 *
 *   sample_vectors TABLE.tsv   exit status 0 when every row matches */
#include <sorvex/sorvex.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { MAX_COLUMNS = 40, MAX_LINE = 1 << 16 };

static int column(char* const* names, int count, const char* name) {
  for (int i = 0; i < count; ++i)
    if (strcmp(names[i], name) == 0) return i;
  fprintf(stderr, "sample_vectors: no column %s\n", name);
  exit(2);
}

static int split(char* line, char** fields) {
  int n = 0;
  line[strcspn(line, "\r\n")] = '\0';
  for (char* p = line; n < MAX_COLUMNS;) {
    fields[n++] = p;
    char* tab = strchr(p, '\t');
    if (tab == NULL) break;
    *tab = '\0';
    p = tab + 1;
  }
  return n;
}

static size_t from_hex(const char* hex, uint8_t* out, size_t room) {
  size_t n = 0;
  if (strcmp(hex, "-") == 0) return 0;
  for (; hex[0] && hex[1] && n < room; hex += 2) {
    unsigned v;
    if (sscanf(hex, "%2x", &v) != 1) break;
    out[n++] = (uint8_t)v;
  }
  return n;
}

static void to_hex(const uint8_t* data, size_t n, char* out) {
  for (size_t i = 0; i < n; ++i) sprintf(out + 2 * i, "%02x", data[i]);
  out[2 * n] = '\0';
}

/* One-block operation over every block of `plain`, into hex. */
typedef int (*block_fn)(sorvex_ctx*, uint8_t*, uint8_t*);
static int fixed(sorvex_ctx* c, uint8_t* in, uint8_t* out) { return sorvex_encrypt_cascade(c, in, out); }
static int var(sorvex_ctx* c, uint8_t* in, uint8_t* out) { return sorvex_encrypt_max_var_cascade(c, in, out); }
static int cbc(sorvex_ctx* c, uint8_t* in, uint8_t* out) { return sorvex_cbc_encrypt_cascade(c, in, out); }

static int check(const char* what, const char* row, sorvex_ctx* ctx, block_fn fn, const uint8_t* plain,
                 size_t blocks, const char* want) {
  static uint8_t out[4096];
  static char hex[8193];
  for (size_t b = 0; b < blocks; ++b) {
    uint8_t block[16];
    memcpy(block, plain + 16 * b, 16);
    if (fn(ctx, block, out + 16 * b) != SORVEX_OK) return 1;
  }
  to_hex(out, 16 * blocks, hex);
  if (strcmp(hex, want) == 0) return 0;
  fprintf(stderr, "row %s, %s: got %s, want %s\n", row, what, hex, want);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* table = fopen(argv[1], "r");
  if (table == NULL) return 2;
  static char line[MAX_LINE], header[MAX_LINE];
  char* names[MAX_COLUMNS];
  char* f[MAX_COLUMNS];
  int columns = 0, rows = 0, failures = 0;
  while (fgets(line, sizeof line, table) != NULL) {
    if (line[0] == '#') continue;
    if (columns == 0) {
      memcpy(header, line, sizeof header);
      columns = split(header, names);
      continue;
    }
    if (split(line, f) != columns) continue;
    static uint8_t key[1024], ecb[4096], cbc_plain[4096];
    const char* row = f[column(names, columns, "case")];
    const uint32_t key_bits = (uint32_t)strtoul(f[column(names, columns, "key_bits")], NULL, 10);
    const uint32_t complexity = (uint32_t)strtoul(f[column(names, columns, "complexity")], NULL, 10);
    from_hex(f[column(names, columns, "key")], key, sizeof key);
    const size_t ecb_blocks = from_hex(f[column(names, columns, "ecb_plain")], ecb, sizeof ecb) / 16;
    const size_t cbc_blocks = from_hex(f[column(names, columns, "cbc_plain")], cbc_plain, sizeof cbc_plain) / 16;
    sorvex_ctx* ctx = sorvex_ctx_new();
    if (ctx == NULL || sorvex_key_setup(ctx, key, key_bits, complexity) != SORVEX_OK) return 1;
    failures += check("fixed", row, ctx, fixed, ecb, ecb_blocks, f[column(names, columns, "fixed")]);
    failures += check("max_var", row, ctx, var, ecb, ecb_blocks, f[column(names, columns, "max_var")]);
    sorvex_cbc_start(ctx, 0);
    failures += check("cbc_start0", row, ctx, cbc, cbc_plain, cbc_blocks, f[column(names, columns, "cbc_start0")]);
    sorvex_cbc_start(ctx, 127);
    failures +=
        check("cbc_start127", row, ctx, cbc, cbc_plain, cbc_blocks, f[column(names, columns, "cbc_start127")]);
    const char* startmax = f[column(names, columns, "cbc_startmax")];
    if (strcmp(startmax, "-") != 0) {
      sorvex_cbc_start(ctx, UINT64_MAX);
      failures += check("cbc_startmax", row, ctx, cbc, cbc_plain, cbc_blocks, startmax);
    }
    failures += check("fixed_after_cbc", row, ctx, fixed, ecb, 1, f[column(names, columns, "fixed_after_cbc")]);
    sorvex_ctx_free(ctx);
    ++rows;
  }
  fclose(table);
  printf("%d rows, %d mismatches (libsorvex %s)\n", rows, failures, sorvex_version());
  return rows > 0 && failures == 0 ? 0 : 1;
}
