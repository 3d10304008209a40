import { useEffect, useState } from "react";
import { useHydrated } from "@/hooks/use-hydrated";
import { useStillWhileScrolling } from "@/hooks/use-still-while-scrolling";

interface Particle {
  left: number;
  delay: number;
  rise: number;
  size: number;
}

const PARTICLE_COUNT = 20;

function randomParticles(): Particle[] {
  return Array.from({ length: PARTICLE_COUNT }, () => ({
    left: Math.random() * 100,
    delay: Math.random() * 10,
    rise: 10 + Math.random() * 20,
    size: 2 + Math.random() * 4,
  }));
}

// Drawn only after mount: random positions in the pre-rendered HTML would not match the client.
function FloatingParticles() {
  const [particles, setParticles] = useState<Particle[]>([]);
  useEffect(() => setParticles(randomParticles()), []);
  return (
    <div className="absolute inset-0 overflow-hidden">
      {particles.map((p, i) => (
        <span
          key={i}
          className="absolute -bottom-4 animate-float-up rounded-full bg-(--particle) opacity-0 shadow-[0_0_8px_var(--particle)]"
          style={
            {
              left: `${p.left}%`,
              width: p.size,
              height: p.size,
              animationDelay: `${p.delay}s`,
              "--rise": `${p.rise}s`,
            } as React.CSSProperties
          }
        />
      ))}
    </div>
  );
}

// Grain, at the strength the page shows it, tiled under everything else.
const NOISE =
  "url(\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='160' height='160'%3E%3Cfilter id='n'%3E%3CfeTurbulence type='fractalNoise' baseFrequency='0.9' numOctaves='3' stitchTiles='stitch'/%3E%3C/filter%3E%3Crect width='100%25' height='100%25' filter='url(%23n)' opacity='0.03'/%3E%3C/svg%3E\")";

// The grid fades out by a veil of the page colour drawn over it: a mask would cost the window a
// separate drawing pass on every frame.
const GRID_LAYERS = [
  NOISE,
  "radial-gradient(ellipse at top, transparent 30%, var(--background) 80%)",
  "linear-gradient(var(--grid-line) 1px, transparent 1px)",
  "linear-gradient(90deg, var(--grid-line) 1px, transparent 1px)",
].join(", ");

// Each glow is a radial gradient that already fades out at its rim: the soft look of a blurred disc
// without a blur filter, which a window drawn without a graphics processor paints slowly.
// The stops follow a disc blurred by a third of its radius; each box is the disc's size plus its blur.
const glow = (color: string, strength: number) => {
  const at = (share: number, stop: string) => `color-mix(in srgb, ${color} ${strength * share}%, transparent) ${stop}`;
  return `radial-gradient(closest-side, ${at(1, "0%")}, ${at(0.9, "25%")}, ${at(0.5, "55%")}, ${at(0.15, "80%")}, transparent 100%)`;
};

// Left out of the pre-rendered page: even hidden, the grain, the glows and their animations cost
// the first frame dearly. The page shows its content first; the decoration fades in once it has
// come alive.
export function Background({ accent = "gold" }: { accent?: "gold" | "purple" }) {
  const hydrated = useHydrated();
  useStillWhileScrolling();
  useEffect(() => document.documentElement.classList.add("decor-on"), []);
  if (!hydrated) return null;
  return (
    <div
      aria-hidden
      className="decor pointer-events-none fixed inset-0 -z-10 animate-decor-in overflow-hidden"
      style={{ backgroundImage: GRID_LAYERS, backgroundSize: "160px 160px, 100% 100%, 40px 40px, 40px 40px" }}
    >
      <div
        className="absolute -top-88 -left-80 size-[60rem] animate-glow-pulse"
        style={{ backgroundImage: accent === "purple" ? glow("#a855f7", 20) : glow("var(--gold-400)", 15) }}
      />
      <div
        className="absolute top-[calc(33%-12rem)] -right-88 size-[56rem] animate-glow-pulse"
        style={{ backgroundImage: glow("var(--gold-500)", 10), animationDelay: "-3s" }}
      />
      <div
        className="absolute -bottom-96 left-[calc(33%-12rem)] size-[52rem] animate-glow-pulse"
        style={{ backgroundImage: glow("var(--gold-300)", 10), animationDelay: "-6s" }}
      />
      <FloatingParticles />
    </div>
  );
}
