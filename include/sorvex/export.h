// SPDX-License-Identifier: BSD-2-Clause
/* The export macro of libsorvex: the library is built with hidden visibility
 * and a version script, so only what this macro marks is exported. */
#ifndef SORVEX_EXPORT_H
#define SORVEX_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define SORVEX_API __attribute__((visibility("default")))
#else
#define SORVEX_API
#endif

#endif /* SORVEX_EXPORT_H */
