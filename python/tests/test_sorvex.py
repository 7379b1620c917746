# SPDX-License-Identifier: BSD-2-Clause
"""The Python package against the sample vectors, the C API, the command
line and its own promises (arguments refused, GIL released)."""

import ctypes
import ctypes.util
import doctest
import hashlib
import json
import os
import pathlib
import subprocess
import threading
import time

import numpy as np
import pytest

import sorvex

VECTORS = pathlib.Path(os.environ.get("SORVEX_VECTORS_DIR", pathlib.Path(__file__).parents[2] / "tests" / "vectors"))


def read_table(name):
    rows, columns = [], None
    for line in (VECTORS / name).read_text().splitlines():
        if line.startswith("#") or not line:
            continue
        fields = line.split("\t")
        if columns is None:
            columns = fields
        else:
            rows.append(dict(zip(columns, fields)))
    return rows


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


@pytest.mark.parametrize("row", read_table("sorvex-sample.tsv"), ids=lambda r: "case" + r["case"])
def test_sample_vector_rows(row):
    cipher = sorvex.Cipher(unhex(row["key"]), key_bits=int(row["key_bits"]), complexity=int(row["complexity"]))
    ecb, cbc = unhex(row["ecb_plain"]), unhex(row["cbc_plain"])
    assert cipher.encrypt(ecb, "cascade").hex() == row["fixed"]
    assert cipher.encrypt(ecb, "var").hex() == row["max_var"]
    assert cipher.encrypt(cbc, "cbc").hex() == row["cbc_start0"]
    assert cipher.encrypt(cbc, "cbc", start=127).hex() == row["cbc_start127"]
    if row["cbc_startmax"] != "-":
        assert cipher.encrypt(cbc, "cbc", start=2**64 - 1).hex() == row["cbc_startmax"]
    assert cipher.decrypt(unhex(row["fixed"])) == ecb


def c_library():
    path = os.environ.get("SORVEX_LIBRARY") or ctypes.util.find_library("sorvex")
    if not path:
        pytest.skip("libsorvex not found")
    lib = ctypes.CDLL(path)
    lib.sorvex_ctx_new.restype = ctypes.c_void_p
    lib.sorvex_ctx_free.argtypes = [ctypes.c_void_p]
    lib.sorvex_key_setup.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32]
    for name in ("sorvex_encrypt_cascade_blocks", "sorvex_encrypt_max_var_cascade_blocks",
                 "sorvex_cbc_encrypt_cascade_blocks"):
        getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
    return lib


@pytest.mark.parametrize("form, function", [("cascade", "sorvex_encrypt_cascade_blocks"),
                                            ("var", "sorvex_encrypt_max_var_cascade_blocks"),
                                            ("cbc", "sorvex_cbc_encrypt_cascade_blocks")])
def test_numpy_round_trip_of_many_blocks_equals_the_c_api(form, function):
    blocks = 100_000
    key = bytes(range(32))
    plain = np.random.default_rng(5).integers(0, 2**64, size=2 * blocks, dtype=np.uint64)
    kept = plain.copy()
    cipher = sorvex.Cipher(key, complexity=300)
    ciphertext = cipher.encrypt(plain, form, threads=4)
    assert np.array_equal(plain, kept), "the input array was changed"
    assert len(ciphertext) == 16 * blocks

    lib = c_library()
    ctx = lib.sorvex_ctx_new()
    try:
        assert lib.sorvex_key_setup(ctx, key, 256, 300) == 0
        scratch = ctypes.create_string_buffer(plain.tobytes(), 16 * blocks)
        out = ctypes.create_string_buffer(16 * blocks)
        assert getattr(lib, function)(ctx, scratch, out, blocks) == 0
        assert out.raw == ciphertext
    finally:
        lib.sorvex_ctx_free(ctx)

    back = np.frombuffer(cipher.decrypt(ciphertext, form, threads=3), dtype=np.uint64)
    assert np.array_equal(back, plain)
    # Any buffer of the same bytes gives the same result.
    for view in (bytearray(plain.tobytes()), memoryview(plain.tobytes()), plain.view(np.uint8).reshape(-1, 16)):
        assert cipher.encrypt(view, form, threads=1) == ciphertext


def test_every_bad_argument_raises():
    c = sorvex.Cipher(b"k" * 16)
    strided = np.zeros(64, dtype=np.uint8)[::2]
    cases = [
        (TypeError, lambda: sorvex.Cipher("not bytes")),
        (ValueError, lambda: sorvex.Cipher(b"abc", key_bits=32)),
        (TypeError, lambda: sorvex.Cipher(b"abc", key_bits="8")),
        (ValueError, lambda: sorvex.Cipher(b"abc", key_bits=-1)),
        (ValueError, lambda: sorvex.Cipher(bytes(600), key_bits=4104)),
        (ValueError, lambda: sorvex.Cipher(b"abc", complexity=255)),
        (ValueError, lambda: sorvex.Cipher(b"abc", complexity=65536)),
        (ValueError, lambda: c.encrypt(b"x" * 15)),
        (ValueError, lambda: c.decrypt(b"x" * 17)),
        (ValueError, lambda: c.encrypt(b"x" * 16, "ecb")),
        (ValueError, lambda: c.encrypt(b"x" * 16, threads=0)),
        (TypeError, lambda: c.encrypt(b"x" * 16, threads="2")),
        (TypeError, lambda: c.encrypt("sixteen chars!!!")),
        (TypeError, lambda: c.encrypt(b"x" * 16, start=-1)),
        ((BufferError, ValueError), lambda: c.encrypt(strided)),  # NumPy says ValueError
        (BufferError, lambda: c.encrypt(memoryview(bytes(64))[::2])),
        (ValueError, lambda: sorvex.key_from_text("\u20ac")),
        (ValueError, lambda: sorvex.key_from_text("k" * 128)),
        (TypeError, lambda: sorvex.key_from_text(b"bytes")),
        (ValueError, lambda: sorvex.analyze(b"")),
        (ValueError, lambda: sorvex.analyze(b"abc", max_bytes=0)),
        (FileNotFoundError, lambda: sorvex.analyze("/nonexistent/sorvex-input")),
        (TypeError, lambda: sorvex.analyze(12)),
        (ValueError, lambda: sorvex.avalanche("ecb")),
        (ValueError, lambda: sorvex.avalanche(samples=0)),
        (ValueError, lambda: sorvex.avalanche(complexity=70000)),
        (ValueError, lambda: sorvex.avalanche(key_bits=130)),
        (ValueError, lambda: sorvex.avalanche(seed=-1)),
        (TypeError, lambda: sorvex.avalanche(samples=2.5)),
        (TypeError, lambda: sorvex.encrypt_file(3, "key")),
        (TypeError, lambda: sorvex.encrypt_file("/tmp/x", b"key")),
        (ValueError, lambda: sorvex.encrypt_file("/tmp/x\0y", "key")),
        (ValueError, lambda: sorvex.evaluate("ecb")),
        (ValueError, lambda: sorvex.evaluate(preset="slow")),
        (ValueError, lambda: sorvex.evaluate(categories=[10])),
        (ValueError, lambda: sorvex.evaluate(categories=[])),
        (ValueError, lambda: sorvex.evaluate(bits=1000, sequences=1, categories=[1])),
        (ValueError, lambda: sorvex.evaluate(key_bits=64)),
    ]
    for error, call in cases:
        with pytest.raises(error):
            call()


def test_key_from_text_follows_the_format():
    assert sorvex.key_from_text("ab\u00e9") == b"ab\xe9\x00"
    assert sorvex.key_from_text("") == b"\x00"
    assert sorvex.key_from_text("\ufeffk") == b"k\x00"


def test_files_match_the_sample_files_and_decrypt_back(tmp_path):
    done = 0
    for row in read_table("files-sample.tsv"):
        length = int(row["plain_len"])
        if length > 1 << 20 or row["key_codepoints"] == "-":
            continue
        key = "".join(chr(int(c, 16)) for c in row["key_codepoints"].split())
        plain = tmp_path / "plain"
        plain.write_bytes(bytes(i % 251 for i in range(length)))
        out = sorvex.encrypt_file(plain, key, threads=2, allow_empty_key=True)
        assert out == str(plain) + "_ENC"
        assert hashlib.sha256(pathlib.Path(out).read_bytes()).hexdigest() == row["file_sha256"]
        back = sorvex.decrypt_file(out, key, output=tmp_path / "back")
        assert pathlib.Path(back).read_bytes() == plain.read_bytes()
        done += 1
    assert done >= 3
    assert not [p for p in tmp_path.iterdir() if p.name.startswith(".sorvex-")]


def test_file_errors_carry_the_commands_text(tmp_path):
    plain = tmp_path / "plain"
    plain.write_bytes(b"x" * 100)
    cases = [
        (lambda: sorvex.encrypt_file(tmp_path / "missing", "k"), 1, "Could not open plaintext file."),
        (lambda: sorvex.encrypt_file(plain, ""), 10, "The key is empty; nothing was written."),
        (lambda: sorvex.encrypt_file(plain, "\u20ac"), 7, "The key may only hold characters up to U+00FF"),
        (lambda: sorvex.decrypt_file(plain, "k"), 6, "The ciphertext file is damaged or truncated"),
        (lambda: sorvex.encrypt_file(plain, "k", output=tmp_path / "no" / "such" / "dir"), 2,
         "Could not create ciphertext file."),
    ]
    for call, result, text in cases:
        with pytest.raises(sorvex.FileError) as caught:
            call()
        assert caught.value.result == result
        assert str(caught.value).startswith(text)
    with pytest.raises(sorvex.FileError) as caught:
        sorvex.encrypt_file(tmp_path / "missing", "k")
    assert caught.value.errno == 2
    assert sorted(p.name for p in tmp_path.iterdir()) == ["plain"]


def test_file_warnings_go_to_the_warnings_module(tmp_path):
    plain = tmp_path / "plain"
    plain.write_bytes(b"y" * 20)
    encrypted = pathlib.Path(sorvex.encrypt_file(plain, "k"))
    with open(encrypted, "ab") as f:
        f.write(bytes(32))
    with pytest.warns(RuntimeWarning, match="2 trailing block"):
        sorvex.decrypt_file(encrypted, "k")


def test_analyze_gives_what_the_command_prints(tmp_path):
    data = np.random.default_rng(1).integers(0, 256, size=250_000 + 999, dtype=np.uint8)
    path = tmp_path / "random.bin"
    path.write_bytes(data.tobytes())
    from_buffer = sorvex.analyze(data)
    assert sorvex.analyze(path) == from_buffer
    assert sorvex.analyze(str(path), max_bytes=1000)["bytes"] == 1000
    assert sorvex.analyze(data, max_bytes=1000) == sorvex.analyze(data[:1000])
    assert from_buffer["bytes"] == data.size
    assert from_buffer["nist"] and all("test" in entry for entry in from_buffer["nist"])
    cli = os.environ.get("SORVEX_CLI")
    if cli:
        printed = subprocess.run([cli, "analyze", str(path), "--json"], capture_output=True, check=False)
        assert json.loads(printed.stdout) == from_buffer


def test_avalanche_reports_all_matrices_repeatably_as_the_command_does():
    one = sorvex.avalanche("cbc", samples=4, seed=9, threads=1)
    assert one == sorvex.avalanche("cbc", samples=4, seed=9, threads=3)
    assert one["form"] == "cbc" and one["samples"] == 4
    for matrix in ("plaintext", "key", "aes_plaintext", "aes_key"):
        assert one["matrices"][matrix]["samples"] == 4
        assert 40 < one["matrices"][matrix]["mean_changed"] < 88
        assert len(one["matrices"][matrix]["counts"]) == 128
    cli = os.environ.get("SORVEX_CLI")
    if cli:
        printed = subprocess.run([cli, "avalanche", "cbc", "--samples", "4", "--seed", "9", "--json", "--quiet"],
                                 capture_output=True, check=True)
        assert json.loads(printed.stdout) == one


def test_the_gil_is_released_while_blocks_are_computed():
    cipher = sorvex.Cipher(b"g" * 16)
    # Enough blocks for one call to take a tenth of a second or so.
    data = bytes(16 * 16_384)
    while len(data) < 1 << 27:
        start = time.perf_counter()
        cipher.encrypt(data, "var", threads=1)
        if time.perf_counter() - start > 0.1:
            break
        data = bytes(2 * len(data))

    def work():
        cipher.encrypt(data, "var", threads=1)

    def timed(count):
        workers = [threading.Thread(target=work) for _ in range(count)]
        start = time.perf_counter()
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        return time.perf_counter() - start

    # While one thread encrypts, this one runs Python code: it is seen running
    # in the middle of the other's call, when the GIL is held by no one.
    span = []

    def timed_work():
        span.append(time.perf_counter())
        work()
        span.append(time.perf_counter())

    worker = threading.Thread(target=timed_work)
    seen = []
    worker.start()
    while worker.is_alive():
        seen.append(time.perf_counter())
        time.sleep(0.0005)
    worker.join()
    begin, end = span
    middle = [t for t in seen if begin + 0.25 * (end - begin) < t < begin + 0.75 * (end - begin)]
    assert middle, "the main thread could not run while the cipher worked"

    if len(os.sched_getaffinity(0)) < 2:
        pytest.skip("needs two CPUs")
    work()
    # Best of three, interleaved; on a machine that others share, a few more
    # rounds before it counts as a failure.
    ratios = []
    for _ in range(5):
        one = min(timed(1) for _ in range(3))
        two = min(timed(2) for _ in range(3))
        ratios.append(two / one)
        if two < 1.8 * one:
            return
    pytest.fail("two threads took %s times one" % ", ".join("%.2f" % r for r in ratios))


def test_the_module_docstring_example_runs():
    failures, tried = doctest.testmod(sorvex, optionflags=doctest.ELLIPSIS)
    assert tried > 0 and failures == 0


def test_evaluate_gives_what_the_command_writes(tmp_path):
    args = dict(preset="quick", sequences=2, bits=1024, categories=[1, 5], seed=3, threads=2)
    result = sorvex.evaluate("var", **args)
    assert result == sorvex.evaluate("var", **{**args, "threads": 1})
    cli = os.environ.get("SORVEX_CLI")
    if cli:
        out = tmp_path / "run.json"
        subprocess.run([cli, "evaluate", "--form", "var", "--preset", "quick", "--sequences", "2", "--bits", "1024",
                        "--categories", "1,5", "--seed", "3", "--json", str(out), "--quiet"],
                       capture_output=True, check=False)
        assert json.loads(out.read_text()) == result
