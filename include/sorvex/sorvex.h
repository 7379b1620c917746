// SPDX-License-Identifier: BSD-2-Clause
/* libsorvex: the Sorvex cipher, its file format and the randomness analyses,
 * as a C API (C99 and C++).
 *
 * The Sorvex cipher is a 128-bit block cipher: a key-steered cascade of eight
 * published block ciphers keyed by a schedule over five hash functions. It
 * has three forms: the fixed cascade ("cascade"), the variable cascade
 * ("var") and the chained cascade ("cbc"), whose every block depends on the
 * one before and on its number in the stream.
 *
 * Every name of this header starts with sorvex_ or SORVEX_; the library
 * exports nothing else, so it links beside other cryptographic libraries.
 * Functions returning int give 0 (SORVEX_OK) on success and a negative
 * SORVEX_ERR_* code otherwise, unless they say otherwise. A context may be
 * read by several threads at once; functions that advance the chained stream
 * of a context (sorvex_cbc_*) need it to themselves. */
#ifndef SORVEX_SORVEX_H
#define SORVEX_SORVEX_H

#include <stddef.h>
#include <stdint.h>

#include "sorvex/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SORVEX_VERSION_MAJOR 1

/* The library's version, such as "1.0.0.1". */
SORVEX_API const char* sorvex_version(void);

#define SORVEX_BLOCK_BYTES 16
#define SORVEX_MIN_COMPLEXITY 256u
#define SORVEX_MAX_COMPLEXITY 65535u
/* Keys of this many bits or more are refused (SORVEX_ERR_KEY_TOO_LONG). */
#define SORVEX_KEY_BITS_LIMIT 4104u

enum {
  SORVEX_OK = 0,
  SORVEX_ERR_MEMORY = -1,       /* the key setup could get no memory */
  SORVEX_ERR_KEY_TOO_LONG = -2, /* key_bits >= SORVEX_KEY_BITS_LIMIT */
  SORVEX_ERR_ARGUMENT = -3,     /* a null pointer or a value out of range */
  SORVEX_ERR_NOT_KEYED = -4,    /* the context has no key */
  SORVEX_ERR_READ = -5          /* reading the input failed (see os_error) */
};

/* ---- the cipher -------------------------------------------------------- */

typedef struct sorvex_ctx sorvex_ctx;

/* A new context without a key, or NULL when memory cannot be had. */
SORVEX_API sorvex_ctx* sorvex_ctx_new(void);
/* Wipes and releases the key and frees the context; NULL is harmless. */
SORVEX_API void sorvex_ctx_free(sorvex_ctx* ctx);

/* Keys `ctx` with `key_bits` bits of `key` (key_bits / 8 whole bytes are
 * read; key may be NULL for 0 bits) at `complexity`, clamped to 256..65535.
 * A key set before is released first. The chained stream starts at block 0. */
SORVEX_API int sorvex_key_setup(sorvex_ctx* ctx, const uint8_t* key, uint32_t key_bits, uint32_t complexity);
/* Wipes the key (byte 0xAA) and releases it; the context stays usable for a
 * new key setup. */
SORVEX_API void sorvex_release_key(sorvex_ctx* ctx);
/* 1 when the context holds a key, else 0. */
SORVEX_API int sorvex_is_keyed(const sorvex_ctx* ctx);

/* Known-answer test of the three forms in both directions: 1 passed, 0 failed. */
SORVEX_API int sorvex_self_test(void);

/* One block. `in` and `out` are distinct 16-byte blocks; the result goes to
 * `out` and `in` is left as sixteen 0xAA bytes. */
SORVEX_API int sorvex_encrypt_cascade(const sorvex_ctx* ctx, uint8_t* in, uint8_t* out);
SORVEX_API int sorvex_decrypt_cascade(const sorvex_ctx* ctx, uint8_t* in, uint8_t* out);
SORVEX_API int sorvex_encrypt_max_var_cascade(const sorvex_ctx* ctx, uint8_t* in, uint8_t* out);
SORVEX_API int sorvex_decrypt_max_var_cascade(const sorvex_ctx* ctx, uint8_t* in, uint8_t* out);

/* The chained cascade: restart the context's stream at block `start`, then
 * process its blocks in order. */
SORVEX_API int sorvex_cbc_start(sorvex_ctx* ctx, uint64_t start);
SORVEX_API int sorvex_cbc_encrypt_cascade(sorvex_ctx* ctx, uint8_t* in, uint8_t* out);
SORVEX_API int sorvex_cbc_decrypt_cascade(sorvex_ctx* ctx, uint8_t* in, uint8_t* out);

/* Many blocks per call: the same as `blocks` calls of the one-block forms,
 * in order. `in` and `out` are arrays of `blocks` 16-byte blocks that do not
 * overlap; every input block is left as sixteen 0xAA bytes. */
SORVEX_API int sorvex_encrypt_cascade_blocks(const sorvex_ctx* ctx, uint8_t* in, uint8_t* out, size_t blocks);
SORVEX_API int sorvex_decrypt_cascade_blocks(const sorvex_ctx* ctx, uint8_t* in, uint8_t* out, size_t blocks);
SORVEX_API int sorvex_encrypt_max_var_cascade_blocks(const sorvex_ctx* ctx, uint8_t* in, uint8_t* out, size_t blocks);
SORVEX_API int sorvex_decrypt_max_var_cascade_blocks(const sorvex_ctx* ctx, uint8_t* in, uint8_t* out, size_t blocks);
SORVEX_API int sorvex_cbc_encrypt_cascade_blocks(sorvex_ctx* ctx, uint8_t* in, uint8_t* out, size_t blocks);
SORVEX_API int sorvex_cbc_decrypt_cascade_blocks(sorvex_ctx* ctx, uint8_t* in, uint8_t* out, size_t blocks);

/* The chained stream's position, kept apart from a context so that several
 * threads can each work through their own range of one stream. */
typedef struct sorvex_cbc_state {
  uint64_t block_counter; /* number of the next block */
  uint8_t chain[16];      /* previous ciphertext block (or the initial chain) */
  uint8_t selector_in[16];
  uint8_t selector[16];
} sorvex_cbc_state;

SORVEX_API int sorvex_cbc_get_state(const sorvex_ctx* ctx, sorvex_cbc_state* state);
SORVEX_API int sorvex_cbc_set_state(sorvex_ctx* ctx, const sorvex_cbc_state* state);
/* The state at block `start` of the stream, as sorvex_cbc_start leaves the
 * context (only the context's key is read). */
SORVEX_API int sorvex_cbc_initial_state(const sorvex_ctx* ctx, uint64_t start, sorvex_cbc_state* state);
/* The chained cascade from `state` on a context that is only read; `state`
 * advances as the context would. A range in the middle of a stream starts
 * from the block counter of its first block and the ciphertext block before
 * it as the chain. */
SORVEX_API int sorvex_cbc_encrypt_cascade_range(const sorvex_ctx* ctx, sorvex_cbc_state* state, uint8_t* in,
                                                uint8_t* out, size_t blocks);
SORVEX_API int sorvex_cbc_decrypt_cascade_range(const sorvex_ctx* ctx, sorvex_cbc_state* state, uint8_t* in,
                                                uint8_t* out, size_t blocks);

/* The chained encryption in two parts, which may run on two threads: the
 * plans (stage order and sub-key variant) of the next blocks, then the
 * blocks by their plans. */
typedef struct sorvex_cbc_plan {
  uint8_t stage[8];
  uint8_t variant;
} sorvex_cbc_plan;

SORVEX_API int sorvex_cbc_plan_range(const sorvex_ctx* ctx, sorvex_cbc_state* state, sorvex_cbc_plan* plans,
                                     size_t blocks);
SORVEX_API int sorvex_cbc_encrypt_planned(const sorvex_ctx* ctx, sorvex_cbc_state* state,
                                          const sorvex_cbc_plan* plans, uint8_t* in, uint8_t* out, size_t blocks);

/* ---- whole buffers on several threads ----------------------------------- */

typedef enum sorvex_form {
  SORVEX_FORM_CASCADE = 0, /* the fixed cascade */
  SORVEX_FORM_VAR = 1,     /* the variable cascade */
  SORVEX_FORM_CBC = 2      /* the chained cascade, from block `start` of its stream */
} sorvex_form;

/* Forms are passed as int, so that any value a caller gives is refused
 * cleanly (SORVEX_ERR_ARGUMENT) rather than being an invalid enumeration.
 *
 * `blocks` blocks of `in` into `out` (distinct, or the same buffer); `in` is
 * left as it was. The context is only read, so one keyed context serves any
 * number of calls at once. The chained form runs the stream from block
 * `start` (the other forms ignore it). `threads` 0: as many as the machine
 * has free. The bytes are the same for any thread count. */
SORVEX_API int sorvex_encrypt(const sorvex_ctx* ctx, int form, uint64_t start, const uint8_t* in,
                              uint8_t* out, size_t blocks, unsigned threads);
SORVEX_API int sorvex_decrypt(const sorvex_ctx* ctx, int form, uint64_t start, const uint8_t* in,
                              uint8_t* out, size_t blocks, unsigned threads);

/* ---- the file format ---------------------------------------------------- */
/* An encrypted file is an 8-byte little-endian signed plaintext length L,
 * then the plaintext as 16-byte blocks (the last completed with zero bytes),
 * encrypted with the chained cascade from block 0 under the key of a key
 * text at complexity 65535. Key texts are UTF-8 (a leading byte-order mark
 * is dropped) of at most 127 characters up to U+00FF; each character is one
 * key byte, then a zero byte, so the key has 8 * (characters + 1) bits. */

enum {
  SORVEX_FILE_DONE = 0,
  SORVEX_FILE_OPEN_INPUT = 1,          /* the input cannot be opened or is not a regular file */
  SORVEX_FILE_CREATE_OUTPUT = 2,       /* the output cannot be created */
  SORVEX_FILE_READ_INPUT = 3,          /* a read failed, or the input ended before its length */
  SORVEX_FILE_WRITE_OUTPUT = 4,        /* a write or the closing of the output failed */
  SORVEX_FILE_KEY_SETUP_MEMORY = 5,    /* the key setup could get no memory */
  SORVEX_FILE_DAMAGED_CIPHERTEXT = 6,  /* the ciphertext's size does not match its header */
  SORVEX_FILE_KEY_ABOVE_LATIN1 = 7,    /* a key character above U+00FF, given to encrypt */
  SORVEX_FILE_KEY_TOO_LONG = 8,        /* more than 127 key characters */
  SORVEX_FILE_SELF_TEST_FAILED = 9,    /* a known-answer test failed: nothing is done */
  SORVEX_FILE_EMPTY_KEY = 10,          /* the empty key, given to encrypt without SORVEX_FILE_ALLOW_EMPTY_KEY */
  SORVEX_FILE_KEY_NOT_UTF8 = 11,       /* the key text is not UTF-8 */
  SORVEX_FILE_ARGUMENT = 12            /* a null pointer or an unknown flag */
};

/* Warnings of a file operation that succeeded. */
#define SORVEX_FILE_WARN_EMPTY_KEY_FOR_WIDE_TEXT 1u /* a key above U+00FF decrypted with the 0-bit key */
#define SORVEX_FILE_WARN_TRAILING_BLOCKS 2u         /* whole blocks beyond the length were ignored */
#define SORVEX_FILE_WARN_PLAINTEXT_GREW 4u          /* the input grew while read; its first L bytes were used */

/* Flags of the file operations. */
#define SORVEX_FILE_ALLOW_EMPTY_KEY 1u /* encrypt under the empty key text too */

typedef struct sorvex_file_report {
  int result;              /* SORVEX_FILE_* */
  int os_error;            /* errno of a failed open, read or write, else 0 */
  unsigned warnings;       /* SORVEX_FILE_WARN_* bits */
  uint64_t length;         /* the plaintext length L */
  uint64_t ignored_blocks; /* blocks beyond the length */
  /* The text sorvex-cli prints: the status line, a failure's reason on a
   * line of its own, then any warnings one per line (UTF-8, cut to fit). */
  char message[1024];
} sorvex_file_report;

/* Encrypts or decrypts the file `input_path` into `output_path` (NULL: the
 * input's name with "_ENC" or "_DEC" appended). The output appears complete
 * or not at all: on a failure the name keeps what it held before. The key
 * text is `key_text_bytes` bytes of UTF-8. `threads` 0: as many as the
 * machine has free. Returns the SORVEX_FILE_* result, also in *report when
 * `report` is given. */
SORVEX_API int sorvex_encrypt_file(const char* input_path, const char* output_path, const char* key_text,
                                   size_t key_text_bytes, unsigned flags, unsigned threads,
                                   sorvex_file_report* report);
SORVEX_API int sorvex_decrypt_file(const char* input_path, const char* output_path, const char* key_text,
                                   size_t key_text_bytes, unsigned flags, unsigned threads,
                                   sorvex_file_report* report);

/* The same from one open descriptor into another (a pipe, a socket, a file).
 * The input is read from its current position: encryption reads it to its
 * end first when it is no regular file, since the length leads the output.
 * The output is written as the work goes on; on a failure the caller
 * discards what arrived. Neither descriptor is closed. */
SORVEX_API int sorvex_encrypt_fd(int input_fd, int output_fd, const char* key_text, size_t key_text_bytes,
                                 unsigned flags, unsigned threads, sorvex_file_report* report);
SORVEX_API int sorvex_decrypt_fd(int input_fd, int output_fd, const char* key_text, size_t key_text_bytes,
                                 unsigned flags, unsigned threads, sorvex_file_report* report);

/* The key of a key text by the rules above: 128 bytes into `key` (zero after
 * the key) and its length in *key_bits. Returns SORVEX_FILE_DONE,
 * SORVEX_FILE_KEY_NOT_UTF8, SORVEX_FILE_KEY_TOO_LONG or
 * SORVEX_FILE_KEY_ABOVE_LATIN1 (then 128 zero bytes and 0 bits, the key the
 * format decrypts such texts with). */
#define SORVEX_KEY_BUFFER_BYTES 128
SORVEX_API int sorvex_key_from_text(const char* key_text, size_t key_text_bytes, uint8_t key[SORVEX_KEY_BUFFER_BYTES],
                                    uint32_t* key_bits);

/* 8 + 16 * ceil(L / 16): the size of the encrypted file of L bytes. */
SORVEX_API uint64_t sorvex_encrypted_file_size(uint64_t plain_length);

/* ---- randomness analysis of bytes ------------------------------------- */

/* ent's five statistics. */
typedef struct sorvex_byte_stats {
  uint64_t bytes;
  uint64_t counts[256];
  double entropy; /* bits per byte */
  double chi_square;
  double chi_square_percent; /* how often random data would exceed it */
  double mean;
  double monte_carlo_pi;
  double serial_correlation;
} sorvex_byte_stats;

/* The FIPS 140-2 tests on 20,000-bit blocks after 32 priming bits, counted
 * as rngtest counts them. */
typedef struct sorvex_fips_counts {
  uint64_t successes, failures;
  uint64_t monobit, poker, runs, long_run, continuous_run;
} sorvex_fips_counts;

/* One statistic of the NIST SP 800-22 battery (all fifteen tests, as the
 * reference suite computes them) over the whole sequences of 10^6 bits. */
typedef struct sorvex_nist_summary {
  const char* test;      /* "Frequency", ... (static text) */
  const char* statistic; /* which statistic of the test, "" when it has one (static text) */
  size_t sequences;      /* sequences run */
  size_t applicable;     /* of those, where the statistic applied */
  size_t passed;         /* applicable with p-value >= 0.01 */
  double proportion, proportion_min, proportion_max;
  double uniformity_p;   /* the judged one (the DFT test's under its corrected variance); NaN when not judged */
  int uniformity_judged; /* at least 55 applicable sequences */
  unsigned bins[10];     /* p-values in [0, 0.1), ..., [0.9, 1] */
  int proportion_ok, uniformity_ok;
} sorvex_nist_summary;

/* The number of statistics of the battery: the room sorvex_sp800_22 and
 * sorvex_analyze_* want for all of them. */
SORVEX_API size_t sorvex_nist_statistics(void);

typedef struct sorvex_analysis {
  sorvex_byte_stats bytes;
  sorvex_fips_counts fips;
  size_t nist_sequences;  /* sequences of 10^6 bits tested */
  unsigned failed_tests;  /* names outside their acceptance range, as the verdict counts them (0: all pass) */
} sorvex_analysis;

SORVEX_API int sorvex_byte_statistics(const uint8_t* data, size_t length, sorvex_byte_stats* stats);
SORVEX_API int sorvex_fips140_2(const uint8_t* data, size_t length, sorvex_fips_counts* counts);
/* The battery's statistics into `summaries` (room for `capacity`, in the
 * battery's order; the first `capacity` when there are more); their number
 * in *count when `count` is not NULL. */
SORVEX_API int sorvex_sp800_22(const uint8_t* data, size_t length, unsigned threads, sorvex_nist_summary* summaries,
                               size_t capacity, size_t* count);

/* All of it, as `sorvex-cli analyze` reports it. `json`, when not NULL,
 * receives the text of `sorvex-cli analyze --json` (free it with
 * sorvex_free). The descriptor form reads up to `max_bytes` bytes (0: to the
 * end) and gives SORVEX_ERR_READ with the errno value in *os_error when a
 * read fails. */
SORVEX_API int sorvex_analyze_bytes(const uint8_t* data, size_t length, unsigned threads, sorvex_analysis* analysis,
                                    char** json);
SORVEX_API int sorvex_analyze_fd(int fd, uint64_t max_bytes, unsigned threads, sorvex_analysis* analysis, char** json,
                                 int* os_error);

/* ---- avalanche ---------------------------------------------------------- */

/* One 128 x 128 matrix of the strict avalanche criterion. */
typedef struct sorvex_sac_summary {
  uint32_t samples;
  uint64_t changed_bits; /* output bits changed over all samples and flips */
  double max_deviation;  /* largest |p - 0.5| */
  double chi_square;     /* over the 16,384 cells */
  double chi_square_p;
  double mean_changed; /* output bits changed per flip */
} sorvex_sac_summary;

typedef struct sorvex_avalanche_report {
  int form; /* a sorvex_form */
  uint32_t samples, complexity, key_bits;
  uint64_t seed;
  sorvex_sac_summary plaintext, key;         /* the cipher */
  sorvex_sac_summary aes_plaintext, aes_key; /* AES-128 under the same sampling */
} sorvex_avalanche_report;

#define SORVEX_SAC_CELLS (128 * 128)

/* `sorvex-cli avalanche`: samples 1..1000000, complexity 256..65535, key_bits
 * 128..1024 in steps of 8. `counts`, when not NULL, receives the four
 * matrices' counts (4 * SORVEX_SAC_CELLS, in the report's order; cell
 * i * 128 + j counts the samples in which flipping input bit i changed
 * output bit j). `json`, when not NULL, receives the text of
 * `sorvex-cli avalanche --json`. */
SORVEX_API int sorvex_avalanche(int form, uint32_t samples, uint32_t complexity, uint32_t key_bits,
                                uint64_t seed, unsigned threads, sorvex_avalanche_report* report, uint32_t* counts,
                                char** json);

/* ---- the statistical evaluation ---------------------------------------- */

/* `sorvex-cli evaluate`: sequences derived from the cipher in NIST's nine data
 * categories under many keys and plaintexts, the SP 800-22 battery on each,
 * proportions and uniformity per statistic, AES-128 beside it as a yardstick. */
typedef struct sorvex_evaluation_options {
  int form;            /* a sorvex_form */
  uint32_t key_bits;   /* of the Sorvex keys: 128 to 1024, a multiple of 8 */
  uint32_t complexity; /* 256 to 65535 */
  uint64_t seed;
  int quick;           /* the quick preset's sizes (32 sequences of 2^17 bits) */
  uint64_t sequences;  /* per category; 0: the preset's */
  uint64_t bits;       /* per sequence, a multiple of 128; 0: the preset's */
  unsigned categories; /* bit c - 1 for category c (1 to 9); 0: all nine */
  int yardstick;       /* AES-128 beside the cipher */
} sorvex_evaluation_options;

/* The options of a default run: the fixed cascade, 128-bit keys, complexity
 * 256, seed 1, NIST's sizes, all categories, with the yardstick. */
SORVEX_API void sorvex_evaluation_defaults(sorvex_evaluation_options* options);

/* Runs the evaluation on `threads` threads (0: as many as the machine has)
 * and gives the results JSON of `sorvex-cli evaluate --json` in *json (free
 * it with sorvex_free). SORVEX_ERR_ARGUMENT for options out of range, with
 * the reason in *json when json is given. */
SORVEX_API int sorvex_evaluate(const sorvex_evaluation_options* options, unsigned threads, char** json);

/* Frees what the library handed out (JSON texts). */
SORVEX_API void sorvex_free(void* memory);

#ifdef __cplusplus
}
#endif

#endif /* SORVEX_SORVEX_H */
