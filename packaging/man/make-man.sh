#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Writes a manual page from its template, filling the lines @SYNOPSIS@,
# @COMMANDS@ and @OPTIONS@ from the program's own help texts (and, for the
# window, from its dialog template), so that the page names exactly the
# commands and options the built program has.
#
#   make-man.sh sorvex-cli  TEMPLATE OUTPUT VERSION DATE path/to/sorvex-cli
#   make-man.sh sorvex-perf TEMPLATE OUTPUT VERSION DATE path/to/sorvex-perf
#   make-man.sh sorvex      TEMPLATE OUTPUT VERSION DATE path/to/window-commands
set -euo pipefail

page=$1 template=$2 output=$3 version=$4 date=$5 program=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Help text to roff: the usage lines are left out (the synopsis has them),
# blank lines start paragraphs, indented lines are shown as typed, and the
# "Options:" list becomes tagged paragraphs (an option line "  -o, --output
# PATH  text", its text continued on lines indented further).
to_roff() {
  awk '
    function esc(s) {
      gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s)
      if (s ~ /^[.\047]/) s = "\\&" s
      return s
    }
    function option_tag(left,   n, parts, i, out, arg, sp) {
      n = split(left, parts, ", ")
      out = ""
      for (i = 1; i <= n; i++) {
        arg = ""
        sp = index(parts[i], " ")
        if (sp > 0) { arg = substr(parts[i], sp + 1); parts[i] = substr(parts[i], 1, sp - 1) }
        out = out (i > 1 ? ", " : "") "\\fB" esc(parts[i]) "\\fR" (arg != "" ? " \\fI" esc(arg) "\\fR" : "")
      }
      return out
    }
    # Lines shown as typed, indented unless that would take them past the
    # 80 columns of a terminal (7 columns of the page, 4 of the indent).
    function flush_pre(   i) {
      if (!pre) return
      if (widest <= 69) print ".RS 4"
      print ".nf"
      for (i = 1; i <= n_pre; i++) print esc(held[i])
      print ".fi"
      if (widest <= 69) print ".RE"
      pre = 0
    }
    function flush_option() {
      if (tag == "") return
      print ".TP"; print option_tag(tag); print esc(text)
      tag = ""; text = ""
    }
    /^Usage: / { usage = 1; next }
    usage && /^ +[^ ]/ { next }
    { usage = 0 }
    /^Options:$/ {
      flush_pre()
      if (printed) print ".PP"
      print "Options:"; options = 1; printed = 1; next
    }
    # An option line outside an "Options:" list starts one too.
    !options && /^  --?[a-zA-Z0-9]/ && !pre {
      if (printed) print ".PP"
      options = 1
    }
    options && /^  [^ ]/ {
      flush_option()
      line = substr($0, 3)
      if (match(line, /  +/)) { tag = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH) }
      else { tag = line; text = "" }
      next
    }
    options && /^   +[^ ]/ { s = $0; sub(/^ +/, "", s); text = text (text == "" ? "" : " ") s; next }
    options { flush_option(); options = 0 }
    # A list of "  - item" lines (items continued on lines indented by four)
    # is filled as bullet paragraphs, so that it fits any page width.
    /^  - / {
      flush_pre()
      s = $0; sub(/^  - /, "", s); print ".IP \\(bu 2"; print esc(s); list = 1; printed = 1; next
    }
    list && /^    [^ ]/ { s = $0; sub(/^ +/, "", s); print esc(s); next }
    list { list = 0; print ".PP"; para = 0 }
    /^[ \t]*$/ { flush_pre(); para = 1; next }
    /^  / {
      if (!pre) { if (para && printed) print ".PP"; pre = 1; para = 0; n_pre = 0; widest = 0 }
      s = $0; sub(/^  /, "", s); held[++n_pre] = s; if (length(s) > widest) widest = length(s)
      printed = 1; next
    }
    {
      if (pre) { flush_pre(); para = 1 }
      if (para && printed) print ".PP"
      para = 0; print esc($0); printed = 1
    }
    END { flush_option(); flush_pre() }
  '
}

# The usage lines ("Usage: prog ARGS" and the "       prog ARGS" after it,
# each with its continuation lines, which start with spaces and no program
# name), without "Usage:", one line each.
usage_raw() {
  awk '
    function out() { if (line != "") print line; line = "" }
    /^Usage: / { usage = 1; out(); s = $0; sub(/^Usage: +/, "", s); line = s; next }
    usage && /^ +[^ ]/ {
      s = $0; sub(/^ +/, "", s)
      if (s ~ /^sorvex/) { out(); line = s } else line = line " " s
      next
    }
    { if (usage) out(); usage = 0 }
    END { out() }
  '
}

# The usage lines as synopsis paragraphs (.SY/.YS: the program and its
# command in bold, the arguments filled with a hanging indent).
usage_lines() {
  usage_raw | awk '
    function esc(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); return s }
    {
      head = $1; rest = substr($0, length($1) + 2)
      if (rest ~ /^[a-z]/) { head = head " " $2; rest = substr(rest, length($2) + 2) }
      # Spaces inside [...] and {...} do not break.
      out = ""; depth = 0
      for (i = 1; i <= length(rest); i++) {
        c = substr(rest, i, 1)
        if (c == "[" || c == "{") depth++
        if (c == "]" || c == "}") depth--
        out = out (c == " " && depth > 0 ? "\001" : c)
      }
      out = esc(out); gsub(/\001/, "\\ ", out)
      print ".SY \"" esc(head) "\""
      if (out != "") print out
      print ".YS"
    }
  '
}

case $page in
sorvex-cli)
  "$program" --help >"$work/main"
  # Command names: the first word of each line of the "Commands:" block.
  awk '/^Commands:/ { on = 1; next } on && /^[ \t]*$/ { exit } on { print $1 }' "$work/main" >"$work/names"
  [ -s "$work/names" ] || { echo "make-man: no commands in '$program --help'" >&2; exit 1; }
  : >"$work/groups"
  # Commands with the same help text (encrypt and decrypt) share a section.
  while read -r name; do
    "$program" "$name" --help >"$work/help-$name"
    group=$name
    while read -r other; do
      if cmp -s "$work/help-$other" "$work/help-$name"; then group=$other; break; fi
    done <"$work/groups"
    if [ "$group" = "$name" ]; then echo "$name" >>"$work/groups"; echo "$name" >"$work/members-$name"
    else echo "$name" >>"$work/members-$group"; fi
  done <"$work/names"

  usage_lines <"$work/main" >"$work/synopsis"
  : >"$work/commands"
  : >"$work/options"
  while read -r group; do
    usage_lines <"$work/help-$group" >>"$work/synopsis"
    {
      echo ".SS $(paste -sd, "$work/members-$group" | sed 's/,/, /g')"
      usage_lines <"$work/help-$group"
      echo ".PP"
      to_roff <"$work/help-$group"
    } >>"$work/commands"
    # Options of the usage lines, each with the commands that take it.
    members=$(paste -sd, "$work/members-$group" | sed 's/,/, /g')
    { usage_raw <"$work/help-$group" | grep -oE '\[?--[a-z0-9-]+( [A-Z][A-Z0-9.|-]*)?' || true; } |
      tr -d '[' | sort -u | while read -r option argument; do
        printf '%s\t%s\t%s\n' "$option" "$argument" "$members"
      done >>"$work/options"
  done <"$work/groups"
  awk -F'\t' '
    function esc(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); return s }
    { key = $1 "\t" $2; if (!(key in seen)) { seen[key] = 1; order[n++] = key; who[key] = $3 } else who[key] = who[key] ", " $3 }
    END {
      for (i = 0; i < n; i++) {
        split(order[i], f, "\t")
        print ".TP"
        print "\\fB" esc(f[1]) "\\fR" (f[2] != "" ? " \\fI" esc(f[2]) "\\fR" : "")
        print "Taken by " who[order[i]] "; see COMMANDS."
      }
    }' "$work/options" >"$work/options.roff"
  mv "$work/options.roff" "$work/options"

  # The options of the program itself are described in the template: refuse
  # to write a page that misses one.
  for option in $(head -n1 "$work/main" | grep -oE -- '--[a-z0-9-]+'); do
    if ! grep -qF -- "$(printf '%s' "$option" | sed 's/-/\\-/g')" "$template"; then
      echo "make-man: '$program --help' names $option, which $template does not describe" >&2
      exit 1
    fi
  done
  ;;
sorvex-perf)
  "$program" --help | sed -E 's/^(benchmark| )+\[/  [/' >"$work/help"
  usage_lines <"$work/help" >"$work/synopsis"
  to_roff <"$work/help" >"$work/options"
  : >"$work/commands"
  ;;
sorvex)
  "$program" >"$work/buttons"
  [ -s "$work/buttons" ] || { echo "make-man: $program listed no buttons" >&2; exit 1; }
  : >"$work/synopsis"
  : >"$work/options"
  awk '{ s = $0; gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); print ".IP \\(bu 2"; print s }' "$work/buttons" >"$work/commands"
  ;;
*)
  echo "make-man: unknown page $page" >&2
  exit 2
  ;;
esac

awk -v version="$version" -v date="$date" -v dir="$work" '
  function include(name,   line) { while ((getline line < (dir "/" name)) > 0) print line; close(dir "/" name) }
  /^@SYNOPSIS@$/ { include("synopsis"); next }
  /^@COMMANDS@$/ { include("commands"); next }
  /^@OPTIONS@$/ { include("options"); next }
  { gsub(/@VERSION@/, version); gsub(/@DATE@/, date); print }
' "$template" >"$output.tmp"
mv "$output.tmp" "$output"
