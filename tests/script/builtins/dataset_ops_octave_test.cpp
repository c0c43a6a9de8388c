// Cross-check of the data-set menu commands against GNU Octave: each case runs the commands on
// the client's data sets and computes the same numbers in one Octave script, run once. Our
// definitions that differ from Octave's nearest built-in (NaN instead of complex results, the
// sign of the forward transform, the packed real spectrum, shrinking windows at the ends) are
// written in plain Octave from the definition.
//
// Grids: Z of sizes (nx, ny) holds the values of one x together, so it is the ny x nx Octave
// matrix O with O(y+1, x+1) = Z(x, y), and O(:) is our storage order.

#include "datasets/ops/ops_fixture.h"
#include "octave_run.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace opstest;

namespace {

// Runs the client's arithmetic, smoothing, interpolation and transform commands and compares their
// results value by value with Octave. A case pairs a lambda, which fills data sets, queues prompt
// answers, runs commands and returns the results as one flat vector, with an Octave expression
// that must give the same count in the same order. The test joins the preamble and the expressions
// into one script and finds a case's numbers again by its index in the table. The input vectors
// exist here and in the preamble, so a change to one needs the same change in the other.
const std::vector<double> kX = {0, 0.5, 1.5, 2, 3.5, 4, 5.5, 7};
const std::vector<double> kY = {1, 2.5, 0.5, 3, 4.5, 2, 6, 5};
const std::vector<double> kA = {3, -1.5, 4, 1, -5, 9, 2.25, 6};
const std::vector<double> kB = {0.5, 2, -3, 1.25, 4, -0.75, 7, 2.5};
// Negative, zero and large values for the functions.
const std::vector<double> kV = {-800, -2.5, -0.5, 0, 0.5, 1, 2.5, 800};
// The preamble's rsp, used as the response in the convolution case.
const std::vector<double> kR = {0.5, 2, -3, 1.25};

// The leading "1;" makes Octave take the text as a script instead of a function file. fwd
// conjugates before and after fft, which turns the exponent's sign to plus. rfftpacked stores the
// real value at half the sampling frequency in the first imaginary slot, which would otherwise be
// 0: for a that slot holds -10.25 and the first real slot the sum 18.75.
constexpr const char *kPreamble = R"(1;
x = [0 0.5 1.5 2 3.5 4 5.5 7];
y = [1 2.5 0.5 3 4.5 2 6 5];
a = [3 -1.5 4 1 -5 9 2.25 6];
b = [0.5 2 -3 1.25 4 -0.75 7 2.5];
v = [-800 -2.5 -0.5 0 0.5 1 2.5 800];
rsp = [0.5 2 -3 1.25];
G = reshape(mod((0:29) * 7, 11) - 3, 6, 5);
G(3, 2) = 40;
% A real result, NaN where Octave's is complex.
function r = re(z)
  r = real(z); r(imag(z) ~= 0) = NaN;
end
function r = shrinkwin(v, h, f)
  n = numel(v); r = zeros(1, n);
  for j = 1:n
    k = min([h, j - 1, n - j]);
    r(j) = f(v(j - k:j + k));
  end
end
% Savitzky-Golay: the polynomial through each window, at its centre; the window shrinks at the
% ends, and so does the order to the half width.
function r = sgolay(v, t, h, k)
  n = numel(v); r = zeros(1, n);
  for j = 1:n
    m = min([h, j - 1, n - j]);
    if m == 0, r(j) = v(j); continue; end
    w = j - m:j + m;
    r(j) = polyval(polyfit(t(w) - t(j), v(w), min(k, m)), 0);
  end
end
% A square window of (2h+1)^2 values around each element, borders repeated.
function R = grid2(O, h, f)
  [m, n] = size(O); R = zeros(m, n);
  P = O([ones(1, h), 1:m, m * ones(1, h)], [ones(1, h), 1:n, n * ones(1, h)]);
  for p = 1:m
    for q = 1:n
      s = P(p:p + 2 * h, q:q + 2 * h);
      R(p, q) = f(s(:));
    end
  end
end
function r = parts(Z)
  r = [real(Z(:)); imag(Z(:))];
end
function r = fwd(z)
  r = conj(fft(conj(z)));
end
function r = fwd2(z)
  r = conj(fft2(conj(z)));
end
function r = rfftpacked(v)
  n = numel(v); F = fwd(v);
  re = real(F(1:n / 2)); im = imag(F(1:n / 2));
  re(1) = real(F(1)); im(1) = real(F(n / 2 + 1));
  r = [re, im];
end
function r = slopes(v, t)
  D = diff(v) ./ diff(t);
  r = [D(1), (D(1:end - 1) + D(2:end)) / 2, D(end)];
end
% The inverse of the slopes: c(1) = y(1), c(j) = 2 y(j) - c(j-1), I = cumulative c dX.
function r = unslopes(v, t)
  n = numel(v); c = zeros(1, n); c(1) = v(1);
  for i = 2:n, c(i) = 2 * v(i) - c(i - 1); end
  r = [0, cumsum(c(1:end - 1) .* diff(t))];
end
)";

// The grid of the preamble's G: 5 x values of 6 y values each.
Arry GridValues() {
  // k counts in storage order, as 0:29 does in the column-wise reshape. For x = 1, y = 2, k is 8
  // and the value 56 % 11 - 3 = -2, which is then replaced below.
  Arry z = Grid(5, 6, [](uint32_t x, uint32_t y) {
    const int k = static_cast<int>(x * 6 + y);
    return static_cast<double>((k * 7) % 11 - 3);
  });
  // Same element as G(3, 2): Octave's row is y + 1 and its column x + 1. The 40 towers over its
  // neighbours, so a mean and a median of a window around it differ clearly.
  reinterpret_cast<double *>(z.FirstElementPtr())[1 * 6 + 2] = 40;
  return z;
}

// The cases drive the fixture from outside.
class OpsOctave : public OpsTest {
public:
  using OpsTest::Answer;
  using OpsTest::AnswerValue;
  using OpsTest::Command;
  using OpsTest::Set;
  using ShellTest::Client;
  void Curve(int i, const std::vector<double> &x, const std::vector<double> &y) { Fill(i, x, y); }
  void GridSet(int i) {
    Set(i).X = Values({0, 1, 2, 3, 4});
    Set(i).Y = Values({0, 1, 2, 3, 4, 5});
    Set(i).Z = GridValues();
    Set(i).noZ = 0;
  }
  // Queues the answers before the command runs, because the command asks for them while it runs.
  // Id 7131 gets one dialog with both fields; other ids get two value prompts in a row, the width
  // first. A null second leaves the dialog's second field as it is shown and is meant for 7131
  // alone.
  void Smooth(int id, const char *h, const char *second) {
    if (id == 7131) {
      Answer([=](HDialog &d) {
        uitest::Type(d, 17075, h);
        if (second)
          uitest::Type(d, 17076, second);
        uitest::Click(d, platform::IDOK);
      });
    } else {
      AnswerValue(h);
      AnswerValue(second);
    }
    Command(id);
  }
};

// The Octave text must be a single expression, since the script assigns it to r and prints r(:),
// column by column. Rows and columns may therefore be mixed between cases, but not the order of
// the values.
struct Case {
  const char *name;
  std::function<std::vector<double>(OpsOctave &)> ours;
  const char *octave;
  bool normwise = false; // transforms: 1e-12 of the largest magnitude of the case
};

std::vector<double> Cat(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> out;
  for (const auto &p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The position in this table is the number printed after '@' in the script, so cases can be moved
// or added without other changes.
const Case kCases[] = {
    {"the 17 functions",
     [](OpsOctave &t) {
       std::vector<double> out;
       for (int f = 0; f < 17; ++f) {
         // Filled anew in each pass because the command overwrites Y with its result.
         t.Curve(0, kV, kV);
         // asin and acos say which values left [-1, 1].
         std::optional<uitest::Prompts> outside;
         // The box must be expected before ApplyArithmetic runs; the optional ends with the pass,
         // so the expectation does not reach the next function.
         if (f == 11 || f == 12)
           outside.emplace().AnswerMessageBox(platform::IDOK, "Definitionsbereich");
         // Command ids lie 5 apart: f = 0 is 7303 (log10) and f = 16 is 7383 (tanh), in the order
         // of the Octave list.
         t.Client()->ApplyArithmetic(7303 + 5 * f, 0);
         const auto y = Read(t.Set(0).Y);
         out.insert(out.end(), y.begin(), y.end());
       }
       return out;
     },
     "[re(log10(v)), exp(2.302585092994046 * v), re(log(v)), exp(v), 1 ./ v, v .* v, "
     "re(sqrt(v)), abs(v), sin(v), cos(v), tan(v), re(asin(v)), re(acos(v)), atan(v), "
     "sinh(v), cosh(v), tanh(v)]"},
    {"the three constants",
     [](OpsOctave &t) {
       std::vector<double> out;
       const char *values[] = {"3.25", "-1.5", "0.4"};
       for (int f = 17; f < 20; ++f) {
         t.Curve(0, kV, kV);
         t.AnswerValue(values[f - 17]);
         // Command takes no data set number, unlike ApplyArithmetic above, so set 0 is made active
         // first.
         t.Client()->SetActiveDataSet(0);
         t.Command(7303 + 5 * f);
         const auto y = Read(t.Set(0).Y);
         out.insert(out.end(), y.begin(), y.end());
       }
       return out;
     },
     "[v + 3.25, v * -1.5, v / 0.4]"},
    {"derivative, its inverse and the integral",
     [](OpsOctave &t) {
       std::vector<double> out;
       // Each command starts from the original curve, so the inverse is applied to kY and not to
       // the derivative. By hand, its first values are 0, 0.5 and 4.5: c is 1, then 2 * 2.5 - 1 =
       // 4, times the steps 0.5 and 1. Their slopes give back 1 and 2.5.
       for (int id : {7134, 7135, 7136}) {
         t.Curve(0, kX, kY);
         t.Command(id);
         const auto y = Read(t.Set(0).Y);
         out.insert(out.end(), y.begin(), y.end());
       }
       return out;
     },
     "[slopes(y, x), unslopes(y, x), cumtrapz(x, y)]"},
    {"mean and median over shrinking windows, Savitzky-Golay",
     [](OpsOctave &t) {
       // With half width 2 the first point stands alone, the second averages 1, 2.5 and 0.5, and
       // full windows of five begin at the third. The last command's second answer is the
       // polynomial order, which drops to 1 at the second point.
       t.Curve(0, kX, kY);
       t.Smooth(7131, "2", "0");
       const auto mean = Read(t.Set(0).Y);
       t.Curve(0, kX, kY);
       t.Smooth(7132, "2", "0");
       const auto median = Read(t.Set(0).Y);
       t.Curve(0, kX, kY);
       t.Smooth(7133, "2", "2");
       return Cat({mean, median, Read(t.Set(0).Y)});
     },
     "[shrinkwin(y, 2, @mean), shrinkwin(y, 2, @median), sgolay(y, x, 2, 2)]"},
    {"grid mean and median",
     [](OpsOctave &t) {
       // Borders are repeated, so a corner's window of nine holds the corner value four times. The
       // grid is set again before the median because the mean has replaced Z.
       t.GridSet(0);
       t.Smooth(7131, "1", nullptr);
       const auto mean = Read(t.Set(0).Z);
       t.GridSet(0);
       t.Smooth(7132, "1", "0");
       return Cat({mean, Read(t.Set(0).Z)});
     },
     "[grid2(G, 1, @mean)(:); grid2(G, 1, @median)(:)]"},
    {"equidistant in X",
     [](OpsOctave &t) {
       // Five points over 0 to 7 are 1.75 apart. At X = 1.75, halfway between 0.5 at 1.5 and 3 at
       // 2, Y becomes 1.75.
       t.Curve(0, kX, kY);
       t.AnswerValue("5");
       t.Command(7139);
       return Cat({Read(t.Set(0).X), Read(t.Set(0).Y)});
     },
     "[linspace(0, 7, 5), interp1(x, y, linspace(0, 7, 5))]"},
    {"interpolation with held ends and extrapolation",
     [](OpsOctave &t) {
       std::vector<double> out;
       // Set 1 gives the X values and a constant 2, set 2 is interpolated there, and set 0 gets
       // the result. At X = -1 the held end gives 2 + 1 = 3; extrapolation with slope 3 gives 2 -
       // 2 = 0.
       for (int id : {7414, 7416, 7419, 7422}) {
         t.Curve(1, {-1, 0.25, 1.9, 3.75, 6, 7, 9}, {2, 2, 2, 2, 2, 2, 2});
         t.Curve(2, kX, kY);
         t.Command(id);
         const auto y = Read(t.Set(0).Y);
         out.insert(out.end(), y.begin(), y.end());
       }
       return out;
     },
     "(@(q) [2 + interp1(x, y, min(max(q, 0), 7)), 2 * interp1(x, y, min(max(q, 0), 7)), "
     "2 + interp1(x, y, q, 'linear', 'extrap'), 2 ./ interp1(x, y, q, 'linear', 'extrap')])"
     "([-1 0.25 1.9 3.75 6 7 9])"},
    {"convolution and back",
     [](OpsOctave &t) {
       t.Curve(1, kX, kY);
       t.Curve(2, {0, 1, 2, 3}, kR);
       t.Command(7423);
       const auto convolved = Read(t.Set(0).Y);
       // The 8 + 4 - 1 = 11 convolved values become the input of the way back. Set 2 is not
       // refilled, so the response must still be there.
       t.Curve(1, Read(t.Set(0).X), convolved);
       t.Command(7424);
       return Cat({convolved, Read(t.Set(0).Y)});
     },
     "[conv(y, rsp), deconv(conv(y, rsp), rsp)]", true},
    {"real FFT, FFT and inverse FFT",
     [](OpsOctave &t) {
       std::vector<double> out;
       // Results land in sets 1 and 2, over the inputs, hence the refill for each id. The real
       // transform uses only a; its real half is read from set 1 and its imaginary half from set
       // 2.
       for (int id : {7425, 7427, 7428}) {
         t.Curve(1, {0, 1, 2, 3, 4, 5, 6, 7}, kA);
         t.Curve(2, {0, 1, 2, 3, 4, 5, 6, 7}, kB);
         t.Command(id);
         const auto p = Cat({Read(t.Set(1).Y), Read(t.Set(2).Y)});
         out.insert(out.end(), p.begin(), p.end());
       }
       return out;
     },
     "[rfftpacked(a), parts(fwd(a + 1i * b))', parts(fft(a + 1i * b) / 8)']", true},
    {"2-D FFT of a grid",
     [](OpsOctave &t) {
       t.GridSet(1);
       t.GridSet(2);
       // Only Z is replaced, as the imaginary part; the axes stay those of GridSet. The 5 x 6 grid
       // is padded with zeros to 8 x 8, so each part has 64 values.
       t.Set(2).Z = Grid(5, 6, [](uint32_t x, uint32_t y) { return 0.25 * x - 0.5 * y; });
       t.Command(7427);
       return Cat({Read(t.Set(1).Z), Read(t.Set(2).Z)});
     },
     "(@(P) parts(fwd2(P)))(postpad(postpad(G + 1i * (0.25 * (0:4) - 0.5 * (0:5)'), 8, 0, 1), "
     "8, 0, 2))",
     true},
};

TEST_F(OpsOctave, CommandsAgreeWithOctave) {
  if (!HaveOctave())
    GTEST_SKIP() << "octave-cli is not on PATH";
  std::string script = kPreamble;
  constexpr int count = static_cast<int>(std::size(kCases));
  // Each expression has its own try block, so an error in one becomes that case's message and the
  // others still run. %.17g prints enough digits to restore a double exactly.
  for (int k = 0; k < count; ++k)
    script += "try\n r = " + std::string(kCases[k].octave) + ";\n printf('@" + std::to_string(k) +
              "'); printf(' %.17g', double(r(:))); printf('\\n');\ncatch e\n printf('@" +
              std::to_string(k) + " octave-error %s\\n', e.message);\nend\n";
  const auto reference = RunOctave(script);
  ASSERT_FALSE(reference.empty()) << "no output from octave-cli";
  for (int k = 0; k < count; ++k) {
    const Case &c = kCases[k];
    SCOPED_TRACE(c.name);
    // Smoothing settings outlive a command, so they are reset here; otherwise a dialog field that
    // a case leaves untyped could show the previous case's value.
    RememberedSmoothing() = {};
    for (int i = 0; i < 3; ++i)
      Set(i).Clear();
    const std::vector<double> ours = c.ours(*this);
    // A case that raised an error in Octave has an entry without values; its message is added to
    // the failure and the loop goes on.
    const auto it = reference.find(k);
    if (it == reference.end() || it->second.values.empty()) {
      ADD_FAILURE() << "no Octave result for " << c.octave
                    << (it == reference.end() ? "" : ": " + it->second.error);
      continue;
    }
    const std::vector<double> &ref = it->second.values;
    if (ours.size() != ref.size()) {
      ADD_FAILURE() << ours.size() << " values, Octave " << ref.size();
      continue;
    }
    // Stays 0 unless the case is normwise. In a transform, large terms cancel, so a value near
    // zero carries a rounding error in proportion to the largest one and cannot be judged by its
    // own size.
    double scale = 0;
    if (c.normwise)
      for (double r : ref)
        scale = std::max(scale, std::fabs(r));
    for (size_t i = 0; i < ref.size(); ++i)
      EXPECT_TRUE(Close(ours[i], ref[i], scale, false))
          << "[" << i << "]: ours " << ours[i] << ", Octave " << ref[i];
  }
}

} // namespace
