// SPDX-License-Identifier: BSD-2-Clause
// The Python extension of libsorvex: the cipher over any buffer of whole
// blocks, and the file format and analyses as the package's Python layer
// (python/sorvex/__init__.py) calls them. Only the library's C API is used.
#include <pybind11/pybind11.h>

#include <cstring>
#include <string>

#include "sorvex/sorvex.h"

namespace py = pybind11;

namespace {

// A C-contiguous read-only view of any object with the buffer protocol,
// released on every way out. Its bytes are not copied.
class View {
 public:
  explicit View(const py::object& object, int flags = PyBUF_C_CONTIGUOUS) {
    if (PyObject_GetBuffer(object.ptr(), &view_, flags) != 0) throw py::error_already_set();
  }
  ~View() { PyBuffer_Release(&view_); }
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  const uint8_t* data() const { return static_cast<const uint8_t*>(view_.buf); }
  size_t size() const { return static_cast<size_t>(view_.len); }

 private:
  Py_buffer view_{};
};

sorvex_form form_of(const std::string& name) {
  if (name == "cascade") return SORVEX_FORM_CASCADE;
  if (name == "var") return SORVEX_FORM_VAR;
  if (name == "cbc") return SORVEX_FORM_CBC;
  throw py::value_error("form must be 'cascade', 'var' or 'cbc', not '" + name + "'");
}

long long int_of(const py::object& value, const char* name) {
  if (!py::isinstance<py::int_>(value)) throw py::type_error(std::string(name) + " must be an int");
  return value.cast<long long>();
}

unsigned threads_of(const py::object& threads) {
  if (threads.is_none()) return 0;
  const long long n = int_of(threads, "threads");
  if (n < 1 || n > 4096) throw py::value_error("threads must be None or a count from 1 to 4096");
  return static_cast<unsigned>(n);
}

std::string take_json(char* json) {
  if (json == nullptr) throw std::bad_alloc();
  std::string text(json);
  sorvex_free(json);
  return text;
}

class Cipher {
 public:
  Cipher(const py::object& key, const py::object& key_bits, long long complexity) : ctx_(sorvex_ctx_new()) {
    if (ctx_ == nullptr) throw std::bad_alloc();
    View k(key, PyBUF_SIMPLE);
    long long bits = key_bits.is_none() ? static_cast<long long>(8 * k.size()) : int_of(key_bits, "key_bits");
    // key_bits / 8 whole bytes are read.
    if (bits < 0 || static_cast<unsigned long long>(bits / 8) > k.size()) {
      throw py::value_error("key_bits must be from 0 to 8 * len(key) + 7 = " + std::to_string(8 * k.size() + 7));
    }
    if (bits >= static_cast<long long>(SORVEX_KEY_BITS_LIMIT)) {
      throw py::value_error("key_bits must be below " + std::to_string(SORVEX_KEY_BITS_LIMIT));
    }
    if (complexity < SORVEX_MIN_COMPLEXITY || complexity > SORVEX_MAX_COMPLEXITY) {
      throw py::value_error("complexity must be from 256 to 65535");
    }
    int status;
    {
      py::gil_scoped_release unlocked;
      status = sorvex_key_setup(ctx_, k.data(), static_cast<uint32_t>(bits), static_cast<uint32_t>(complexity));
    }
    if (status == SORVEX_ERR_MEMORY) throw std::bad_alloc();
    if (status != SORVEX_OK) throw py::value_error("the key setup refused the key");
  }
  ~Cipher() { sorvex_ctx_free(ctx_); }
  Cipher(const Cipher&) = delete;
  Cipher& operator=(const Cipher&) = delete;

  py::bytes run(const py::object& data, const std::string& form_name, unsigned long long start,
                const py::object& threads, bool encrypt) const {
    const sorvex_form form = form_of(form_name);
    const unsigned team = threads_of(threads);
    View in(data);
    if (in.size() % SORVEX_BLOCK_BYTES != 0) {
      throw py::value_error("data must be whole 16-byte blocks, not " + std::to_string(in.size()) + " bytes");
    }
    // The one result buffer, written with the GIL released.
    PyObject* result = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(in.size()));
    if (result == nullptr) throw py::error_already_set();
    py::bytes out = py::reinterpret_steal<py::bytes>(result);
    uint8_t* target = reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(result));
    int status;
    {
      py::gil_scoped_release unlocked;
      status = encrypt ? sorvex_encrypt(ctx_, form, start, in.data(), target, in.size() / 16, team)
                       : sorvex_decrypt(ctx_, form, start, in.data(), target, in.size() / 16, team);
    }
    if (status != SORVEX_OK) throw std::runtime_error("the cipher failed (status " + std::to_string(status) + ")");
    return out;
  }

 private:
  sorvex_ctx* ctx_;
};

py::tuple file_command(bool encrypt, const std::string& input, const py::object& output, const py::bytes& key_text,
                       unsigned flags, const py::object& threads) {
  const unsigned team = threads_of(threads);
  const std::string key = key_text;
  const std::string out = output.is_none() ? std::string() : output.cast<std::string>();
  sorvex_file_report report{};
  {
    py::gil_scoped_release unlocked;
    const char* out_name = output.is_none() ? nullptr : out.c_str();
    if (encrypt) sorvex_encrypt_file(input.c_str(), out_name, key.data(), key.size(), flags, team, &report);
    else sorvex_decrypt_file(input.c_str(), out_name, key.data(), key.size(), flags, team, &report);
  }
  return py::make_tuple(report.result, report.os_error, report.warnings, std::string(report.message));
}

}  // namespace

PYBIND11_MODULE(_sorvex, m) {
  m.doc() = "The compiled part of the sorvex package (use the package, not this module).";
  m.attr("BLOCK_BYTES") = SORVEX_BLOCK_BYTES;
  m.def("version", [] { return std::string(sorvex_version()); });

  py::class_<Cipher>(m, "Cipher", R"(A keyed Sorvex cipher.

Cipher(key, key_bits=None, complexity=256)

key         any bytes-like object; its first key_bits bits are the key
key_bits    the key length in bits (default: all of key); below 4104
complexity  how long the key schedule runs, 256 to 65535

The key is kept inside the library and wiped when the object goes away. One
object may encrypt on several Python threads at once.)")
      .def(py::init<const py::object&, const py::object&, long long>(), py::arg("key"),
           py::arg("key_bits") = py::none(), py::arg("complexity") = 256)
      .def(
          "encrypt",
          [](const Cipher& c, const py::object& data, const std::string& form, unsigned long long start,
             const py::object& threads) { return c.run(data, form, start, threads, true); },
          py::arg("data"), py::arg("form") = "cascade", py::kw_only(), py::arg("start") = 0,
          py::arg("threads") = py::none(),
          R"(Encrypts whole 16-byte blocks and returns the ciphertext as bytes.

data     any C-contiguous buffer (bytes, bytearray, memoryview, NumPy array)
         of a multiple of 16 bytes; it is read in place and left as it was
form     "cascade" (fixed cascade), "var" (variable cascade) or "cbc"
         (chained cascade, from block number `start` of its stream)
threads  None: as many as the machine has; or a count

The GIL is released while the blocks are computed.)")
      .def(
          "decrypt",
          [](const Cipher& c, const py::object& data, const std::string& form, unsigned long long start,
             const py::object& threads) { return c.run(data, form, start, threads, false); },
          py::arg("data"), py::arg("form") = "cascade", py::kw_only(), py::arg("start") = 0,
          py::arg("threads") = py::none(), "The inverse of encrypt, with the same arguments.");

  m.def(
      "key_from_text",
      [](const py::bytes& utf8) {
        const std::string text = utf8;
        uint8_t key[SORVEX_KEY_BUFFER_BYTES];
        uint32_t bits = 0;
        const int result = sorvex_key_from_text(text.data(), text.size(), key, &bits);
        py::bytes out(reinterpret_cast<const char*>(key), bits / 8);
        std::memset(key, 0xAA, sizeof key);
        return py::make_tuple(result, out);
      },
      py::arg("utf8"));
  m.def(
      "file_command", file_command, py::arg("encrypt"), py::arg("input"), py::arg("output"), py::arg("key_text"),
      py::arg("flags"), py::arg("threads"));
  m.def(
      "analyze_bytes",
      [](const py::object& data, const py::object& threads) {
        const unsigned team = threads_of(threads);
        View in(data, PyBUF_SIMPLE);
        char* json = nullptr;
        int status;
        {
          py::gil_scoped_release unlocked;
          status = sorvex_analyze_bytes(in.data(), in.size(), team, nullptr, &json);
        }
        if (status != SORVEX_OK) throw std::bad_alloc();
        return py::make_tuple(static_cast<unsigned long long>(in.size()), take_json(json));
      },
      py::arg("data"), py::arg("threads"));
  m.def(
      "analyze_fd",
      [](int fd, unsigned long long max_bytes, const py::object& threads) {
        const unsigned team = threads_of(threads);
        char* json = nullptr;
        int status, error = 0;
        sorvex_analysis analysis;
        {
          py::gil_scoped_release unlocked;
          status = sorvex_analyze_fd(fd, max_bytes, team, &analysis, &json, &error);
        }
        if (status == SORVEX_ERR_READ) return py::make_tuple(error, 0, py::none());
        if (status != SORVEX_OK) throw std::bad_alloc();
        return py::make_tuple(0, static_cast<unsigned long long>(analysis.bytes.bytes), take_json(json));
      },
      py::arg("fd"), py::arg("max_bytes"), py::arg("threads"));
  m.def(
      "evaluate",
      [](const std::string& form, long long key_bits, long long complexity, unsigned long long seed, bool quick,
         unsigned long long sequences, unsigned long long bits, unsigned categories, bool yardstick,
         const py::object& threads) {
        sorvex_evaluation_options o;
        sorvex_evaluation_defaults(&o);
        o.form = form_of(form);
        const unsigned team = threads_of(threads);
        if (key_bits < 128 || key_bits > 1024 || key_bits % 8 != 0) {
          throw py::value_error("key_bits must be from 128 to 1024, a multiple of 8");
        }
        if (complexity < 256 || complexity > 65535) throw py::value_error("complexity must be from 256 to 65535");
        o.key_bits = static_cast<uint32_t>(key_bits);
        o.complexity = static_cast<uint32_t>(complexity);
        o.seed = seed;
        o.quick = quick ? 1 : 0;
        o.sequences = sequences;
        o.bits = bits;
        o.categories = categories;
        o.yardstick = yardstick ? 1 : 0;
        char* json = nullptr;
        int status;
        {
          py::gil_scoped_release unlocked;
          status = sorvex_evaluate(&o, team, &json);
        }
        if (status == SORVEX_ERR_ARGUMENT) {
          const std::string reason = json ? json : "bad options";
          sorvex_free(json);
          throw py::value_error(reason);
        }
        if (status != SORVEX_OK) throw std::bad_alloc();
        return take_json(json);
      },
      py::arg("form"), py::arg("key_bits"), py::arg("complexity"), py::arg("seed"), py::arg("quick"),
      py::arg("sequences"), py::arg("bits"), py::arg("categories"), py::arg("yardstick"), py::arg("threads"));
  m.def(
      "avalanche",
      [](const std::string& form, long long samples, long long complexity, long long key_bits,
         unsigned long long seed, const py::object& threads) {
        const sorvex_form f = form_of(form);
        const unsigned team = threads_of(threads);
        if (samples < 1 || samples > 1000000) throw py::value_error("samples must be from 1 to 1000000");
        if (complexity < 256 || complexity > 65535) throw py::value_error("complexity must be from 256 to 65535");
        if (key_bits < 128 || key_bits > 1024 || key_bits % 8 != 0) {
          throw py::value_error("key_bits must be from 128 to 1024, a multiple of 8");
        }
        char* json = nullptr;
        int status;
        {
          py::gil_scoped_release unlocked;
          status = sorvex_avalanche(f, static_cast<uint32_t>(samples), static_cast<uint32_t>(complexity),
                                    static_cast<uint32_t>(key_bits), seed, team, nullptr, nullptr, &json);
        }
        if (status != SORVEX_OK) throw std::bad_alloc();
        return take_json(json);
      },
      py::arg("form"), py::arg("samples"), py::arg("complexity"), py::arg("key_bits"), py::arg("seed"),
      py::arg("threads"));
}
