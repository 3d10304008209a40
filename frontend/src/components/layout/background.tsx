import { useEffect, useState } from "react";
import { cn } from "@/lib/utils";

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

const NOISE =
  "url(\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='160' height='160'%3E%3Cfilter id='n'%3E%3CfeTurbulence type='fractalNoise' baseFrequency='0.9' numOctaves='3' stitchTiles='stitch'/%3E%3C/filter%3E%3Crect width='100%25' height='100%25' filter='url(%23n)' opacity='0.5'/%3E%3C/svg%3E\")";

export function Background({ accent = "gold" }: { accent?: "gold" | "purple" }) {
  return (
    <div aria-hidden className="decor pointer-events-none fixed inset-0 -z-10 overflow-hidden">
      <div
        className={cn(
          "absolute -top-40 -left-32 size-[36rem] animate-glow-pulse rounded-full blur-[120px]",
          accent === "purple" ? "bg-purple-500/20" : "bg-gold-400/15",
        )}
      />
      <div
        className="absolute top-1/3 -right-40 size-[32rem] animate-glow-pulse rounded-full bg-gold-500/10 blur-[120px]"
        style={{ animationDelay: "-3s" }}
      />
      <div
        className="absolute -bottom-48 left-1/3 size-[28rem] animate-glow-pulse rounded-full bg-gold-300/10 blur-[120px]"
        style={{ animationDelay: "-6s" }}
      />
      <div
        className="absolute inset-0"
        style={{
          backgroundImage:
            "linear-gradient(var(--grid-line) 1px, transparent 1px), linear-gradient(90deg, var(--grid-line) 1px, transparent 1px)",
          backgroundSize: "40px 40px",
          maskImage: "radial-gradient(ellipse at top, black 30%, transparent 80%)",
        }}
      />
      <div className="absolute inset-0 opacity-[0.035] mix-blend-overlay" style={{ backgroundImage: NOISE }} />
      <FloatingParticles />
    </div>
  );
}
