// Models, unskinned.
// Normal, tangent and binormal through the given matrix.
void Frame(mat4 m)
{
    voutNormal = normalize((vec4(vinNormal.xyz, 0.0) * m).xyz);
    voutTangent = normalize((vec4(vinTangent.xyz, 0.0) * m).xyz);
    voutBinormal = normalize(cross(voutTangent, voutNormal));
}

// The eye seen from the vertex, in tangent space and as direction and distance.
void Eye()
{
    vec3 eye = (View * vec4(EyePosition.xyz, 1.0)).xyz;
    vec3 d = eye - voutPosition.xyz;
    voutDispEyePosition = vec4(dot(d, voutTangent), dot(d, voutBinormal), dot(d, voutNormal), 0.0);
    voutEyePosition = vec4(normalize(d), length(d));
}

// The model colour times the vertex colour, whose rgb is stored three times brighter.
void Tint()
{
    voutColor = modColor * vec4(vinColor.rgb / 3.0, vinColor.a);
}

void main()
{
    vec4 p = vec4(vinPosition, 1.0);
    gl_Position = p * ModelViewProjection;
    Frame(ModelView);
    voutPosition = p * ModelView;
    voutTexCoord = vec2(vinNormal.w, vinTangent.w);
    Tint();
    Eye();
}
