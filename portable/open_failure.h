// Why a program could not start with its datafile, in a line of its own on standard error.
#pragma once

// Writes "program: name: reason" to standard error, for instance "quazzle: quazzle.dat:
// Permission denied". `error` is the errno value the failed open left.
void report_open_failure(const char* name, int error);
