# SPDX-License-Identifier: BSD-2-Clause
"""The Sorvex cipher, its file format and randomness analyses (libsorvex).

>>> import numpy as np, sorvex
>>> cipher = sorvex.Cipher(b"sixteen byte key", complexity=256)
>>> blocks = np.arange(4 * 1000, dtype=np.uint32)          # 1000 blocks
>>> ciphertext = cipher.encrypt(blocks, form="var")
>>> bytes(cipher.decrypt(ciphertext, form="var")) == blocks.tobytes()
True
>>> report = sorvex.analyze(ciphertext)                     # as sorvex-cli analyze --json

Cipher encrypts and decrypts any buffer of whole 16-byte blocks in one of
the three forms ("cascade", "var", "cbc"), with the GIL released.
encrypt_file and decrypt_file are sorvex-cli encrypt and decrypt; analyze
and avalanche return what sorvex-cli prints as JSON.
"""

import json as _json
import os as _os
import warnings as _warnings

from . import _sorvex
from ._sorvex import Cipher

__all__ = [
    "Cipher",
    "FileError",
    "analyze",
    "avalanche",
    "decrypt_file",
    "encrypt_file",
    "evaluate",
    "key_from_text",
    "__version__",
]

__version__ = _sorvex.version()

BLOCK_BYTES = _sorvex.BLOCK_BYTES

# Results of the file operations (the library's SORVEX_FILE_* codes).
_KEY_ABOVE_LATIN1 = 7
_KEY_TOO_LONG = 8
_KEY_NOT_UTF8 = 11
_ALLOW_EMPTY_KEY = 1


class FileError(OSError):
    """A file operation that did not succeed. str() is the text sorvex-cli
    prints; `result` is the library's result code and `errno` the system's
    error number behind it (0 when none), and `filename` the input."""

    def __init__(self, result, os_error, message, filename):
        super().__init__(os_error or None, message, filename)
        self.result = result
        self.message = message

    def __str__(self):
        return self.message


def _key_text_bytes(key_text):
    if not isinstance(key_text, str):
        raise TypeError("key_text must be a str, not " + type(key_text).__name__)
    return key_text.encode("utf-8")


def key_from_text(key_text):
    """The key of a key text by the file format's rules, as bytes: each
    character (at most 127, none above U+00FF) becomes one byte, then one zero
    byte. Cipher(key_from_text(text), complexity=65535) is the files' cipher.
    Raises ValueError for a text the rules refuse."""
    result, key = _sorvex.key_from_text(_key_text_bytes(key_text))
    if result == _KEY_TOO_LONG:
        raise ValueError("the key may hold at most 127 characters")
    if result == _KEY_ABOVE_LATIN1:
        raise ValueError("the key may only hold characters up to U+00FF")
    if result == _KEY_NOT_UTF8:
        raise ValueError("the key text is not UTF-8")
    return key


def _path_text(path, what):
    if not isinstance(path, (str, bytes, _os.PathLike)):
        raise TypeError(what + " must be a path, not " + type(path).__name__)
    name = _os.fsdecode(path)
    if "\0" in name:
        raise ValueError(what + " holds a NUL character")
    return name


def _file_command(encrypt, path, key_text, threads, output, allow_empty_key):
    name = _path_text(path, "path")
    out = None if output is None else _path_text(output, "output")
    key = _key_text_bytes(key_text)
    if threads is not None and not isinstance(threads, int):
        raise TypeError("threads must be None or an int")
    flags = _ALLOW_EMPTY_KEY if allow_empty_key else 0
    result, os_error, _, message = _sorvex.file_command(encrypt, name, out, key, flags, threads)
    if result != 0:
        raise FileError(result, os_error, message, name)
    for line in message.splitlines()[1:]:
        _warnings.warn(line, RuntimeWarning, stacklevel=3)
    return out if out is not None else name + ("_ENC" if encrypt else "_DEC")


def encrypt_file(path, key_text, threads=None, *, output=None, allow_empty_key=False):
    """Encrypts the file `path` into `output` (default: path + "_ENC") as
    sorvex-cli encrypt does: the start-up self-tests first, the key text's
    rules, the chained cascade at complexity 65535, an output that appears
    complete or not at all. Returns the output's name. Raises FileError with
    the command's text; warnings go to the warnings module. The empty key is
    refused unless allow_empty_key is true."""
    return _file_command(True, path, key_text, threads, output, allow_empty_key)


def decrypt_file(path, key_text, threads=None, *, output=None):
    """Decrypts the file `path` into `output` (default: path + "_DEC") as
    sorvex-cli decrypt does; see encrypt_file."""
    return _file_command(False, path, key_text, threads, output, True)


def analyze(data_or_path, *, max_bytes=None, threads=None):
    """The randomness analysis of sorvex-cli analyze --json as a dict:
    bytes, entropy, chi_square, chi_square_percent, mean, monte_carlo_pi,
    serial_correlation, fips140_2 {...} and nist [{test, proportion,
    uniformity_p}]. Takes a bytes-like object, or a path (str or PathLike)
    whose file is read (up to max_bytes when given). Raises ValueError for no
    bytes at all and OSError when the file cannot be read."""
    if max_bytes is not None and (not isinstance(max_bytes, int) or max_bytes < 1):
        raise ValueError("max_bytes must be None or a positive int")
    if threads is not None and not isinstance(threads, int):
        raise TypeError("threads must be None or an int")
    if isinstance(data_or_path, (str, _os.PathLike)):
        name = _path_text(data_or_path, "path")
        with open(name, "rb") as f:
            error, count, text = _sorvex.analyze_fd(f.fileno(), max_bytes or 0, threads)
        if error:
            raise OSError(error, _os.strerror(error), name)
        if count == 0:
            raise ValueError(name + " holds no bytes")
    else:
        if max_bytes is not None:
            data_or_path = memoryview(data_or_path).cast("B")[:max_bytes]
        count, text = _sorvex.analyze_bytes(data_or_path, threads)
        if count == 0:
            raise ValueError("no bytes to analyse")
    return _json.loads(text)


def avalanche(form="cascade", *, samples=256, complexity=256, key_bits=128, seed=1, threads=None):
    """The strict avalanche criterion of a form, as sorvex-cli avalanche
    measures it, as the dict of its --json output: form, samples,
    complexity, key_bits, seed and matrices {plaintext, key, aes_plaintext,
    aes_key}, each with samples, max_deviation, chi_square, chi_square_p,
    mean_changed and counts (128 rows of 128: how often flipping input bit i
    changed output bit j). The seed makes a run repeatable on any number of
    threads."""
    for name, value in (("samples", samples), ("complexity", complexity), ("key_bits", key_bits), ("seed", seed)):
        if not isinstance(value, int):
            raise TypeError(name + " must be an int")
    if seed < 0 or seed >= 1 << 64:
        raise ValueError("seed must be from 0 to 2**64 - 1")
    return _json.loads(_sorvex.avalanche(form, samples, complexity, key_bits, seed, threads))


def evaluate(form="cascade", *, key_bits=128, complexity=256, seed=1, preset="default", sequences=None, bits=None,
             categories=None, yardstick=True, threads=None):
    """The statistical evaluation of sorvex-cli evaluate, as the dict of its
    --json output: sequences derived from the cipher in NIST's nine data
    categories, the SP 800-22 battery on each, proportions and uniformity
    per statistic, AES-128 beside it when yardstick is true. preset is
    "default" (NIST's sizes) or "quick"; sequences (per category) and bits
    (per sequence, a multiple of 128) override it; categories is an iterable
    of category numbers 1 to 9 (None: all)."""
    for name, value in (("key_bits", key_bits), ("complexity", complexity), ("seed", seed)):
        if not isinstance(value, int):
            raise TypeError(name + " must be an int")
    if preset not in ("default", "quick"):
        raise ValueError("preset must be 'default' or 'quick'")
    if seed < 0 or seed >= 1 << 64:
        raise ValueError("seed must be from 0 to 2**64 - 1")
    for name, value in (("sequences", sequences), ("bits", bits)):
        if value is not None and (not isinstance(value, int) or value < 1):
            raise ValueError(name + " must be None or a positive int")
    mask = 0
    if categories is not None:
        for c in categories:
            if not isinstance(c, int) or not 1 <= c <= 9:
                raise ValueError("categories are the numbers 1 to 9")
            mask |= 1 << (c - 1)
        if mask == 0:
            raise ValueError("no category chosen")
    text = _sorvex.evaluate(form, key_bits, complexity, seed, preset == "quick", sequences or 0, bits or 0, mask,
                            bool(yardstick), threads)
    return _json.loads(text)
