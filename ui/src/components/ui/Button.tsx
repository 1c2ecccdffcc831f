import { forwardRef, type ButtonHTMLAttributes } from 'react';
import { cn } from '../../lib/cn';

type Variant = 'primary' | 'ghost' | 'ghost-destructive' | 'outline' | 'destructive' | 'secondary';
type Size = 'default' | 'sm' | 'icon' | 'icon-sm';

const variants: Record<Variant, string> = {
  primary: 'bg-accent text-accent-foreground hover:bg-accent/90',
  ghost: 'text-foreground hover:bg-muted',
  'ghost-destructive': 'text-destructive hover:bg-destructive/10',
  outline: 'border border-border bg-transparent hover:bg-muted',
  destructive: 'bg-destructive text-white hover:bg-destructive/90',
  secondary: 'bg-muted text-foreground hover:bg-muted/80',
};

const sizes: Record<Size, string> = {
  default: 'h-9 px-4 text-sm gap-2',
  sm: 'h-8 px-2.5 text-xs gap-1.5',
  icon: 'h-9 w-9',
  'icon-sm': 'h-7 w-7',
};

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: Variant;
  size?: Size;
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = 'ghost', size = 'default', className, type = 'button', ...rest },
  ref,
) {
  return (
    <button
      ref={ref}
      type={type}
      className={cn(
        'inline-flex shrink-0 items-center justify-center whitespace-nowrap rounded-md font-medium transition-colors',
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent/60',
        'disabled:pointer-events-none disabled:opacity-50 [&_svg]:shrink-0',
        variants[variant],
        sizes[size],
        className,
      )}
      {...rest}
    />
  );
});
